#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "platform.h"
#include "support/test_files.h"
#include "unix.h"

namespace {

std::string Host(const std::u16string& path) { return unixsys::HostPath(sys::ToAnsi(path)); }

// A program that writes its argument count, each argument and the window
// style to a log, one per line.
class StartProcess : public testing::Test {
protected:
    void SetUp() override {
        folder = testfiles::FreshFolder() + u"\\Game Folder";
        testfiles::MakeFolder(folder);
        log = Host(folder) + "/log";
        std::ofstream(Host(folder + u"\\Game.exe"))
            << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; echo \"$VELQOR_WINDOW_STYLE\"; } > '"
            << log << ".tmp' && mv '" << log << ".tmp' '" << log << "'\n";
        chmod(Host(folder + u"\\Game.exe").c_str(), 0755);
    }
    std::string Log() {
        for (int i = 0; i < 200 && access(log.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::u16string folder;
    std::string log;
};

// The names of copy temporaries in a folder.
std::vector<std::string> CopyTemporaries(const std::u16string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(Host(folder).c_str());
    while (dir != nullptr) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        if (std::string(entry->d_name).find(".velqor-copy-") != std::string::npos) names.push_back(entry->d_name);
    }
    if (dir != nullptr) closedir(dir);
    return names;
}

}  // namespace

// The rest after the first blank reaches the program whole, as its one argument.
TEST_F(StartProcess, OneCommandLineText) {
    struct Case {
        std::u16string tail;
        std::string log;
    } cases[] = {
        {u" 127.0.0.1:7777", "1\n[127.0.0.1:7777]\n2\n"},
        {u" a  \"b c\" -d", "1\n[a  \"b c\" -d]\n2\n"},
        {u" ", "1\n[]\n2\n"},
        {u"", "0\n2\n"},
    };
    for (const Case& c : cases) {
        unlink(log.c_str());
        // The folder holds a blank, so the program is quoted.
        sys::StartProcess(u"\"" + folder + u"\\game.EXE\"" + c.tail, 2);
        EXPECT_EQ(Log(), c.log) << testing::PrintToString(c.tail);
    }
}

TEST_F(StartProcess, UnquotedProgramEndsAtTheFirstBlank) {
    testfiles::MakeFolder(u"c:\\g");
    // Written whole, then renamed: the test reads it as soon as it exists.
    std::ofstream(Host(u"c:\\g\\UT2003.exe")) << "#!/bin/sh\necho \"$1\" > '" << log << ".tmp' && mv '" << log
                                               << ".tmp' '" << log << "'\n";
    chmod(Host(u"c:\\g\\UT2003.exe").c_str(), 0755);
    sys::StartProcess(u"c:\\g\\UT2003.exe 127.0.0.1:7777 x", 2);
    EXPECT_EQ(Log(), "127.0.0.1:7777 x\n");
}

// An unquoted path with blanks: each blank in turn ends the program name,
// and a name without an extension gets .exe, as CreateProcess does. The
// folder is c:\work\Game Folder, so the first candidate is c:\work\Game.
TEST_F(StartProcess, UnquotedPathWithBlanksIsSearchedBlankByBlank) {
    struct Case {
        const char* what;
        const char* plant;  // a program beside "Game Folder", or nullptr
        std::string log;
    } const cases[] = {
        {"nothing planted", nullptr, "1\n[127.0.0.1]\n2\n"},
        {"a file without extension is never tried", "Game", "1\n[127.0.0.1]\n2\n"},
        {"a program at the first blank runs instead", "Game.exe", "planted Folder\\game.exe 127.0.0.1\n"},
    };
    for (const Case& c : cases) {
        if (c.plant) {
            const std::string file = Host(u"c:\\work") + "/" + c.plant;
            std::ofstream(file) << "#!/bin/sh\necho \"planted $1\" > '" << log << ".tmp' && mv '" << log << ".tmp' '"
                                << log << "'\n";
            chmod(file.c_str(), 0755);
        }
        unlink(log.c_str());
        sys::StartProcess(folder + u"\\game.exe 127.0.0.1", 2);
        EXPECT_EQ(Log(), c.log) << c.what;
        if (c.plant) unlink((Host(u"c:\\work") + "/" + c.plant).c_str());
    }
}

TEST_F(StartProcess, MissingProgramRaisesAClearError) {
    const std::u16string commands[] = {u"c:\\nowhere\\UT2003.exe 127.0.0.1", u"", u"\"c:\\no where\\x.exe\" a",
                                       u"c:\\"};
    for (const auto& command : commands) {
        try {
            sys::StartProcess(command, 2);
            ADD_FAILURE() << "started " << testing::PrintToString(command);
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.Number(), sys::errFileNotFound);
            EXPECT_EQ(error.Message().rfind(u"File not found: ", 0), 0u);
        }
    }
}

// Typed arguments are joined as a Windows caller joins them; a start by
// StartProcess shows its text as Windows would, and only to that start.
TEST(CommandLineText, AsAWindowsCallerBuildsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* passed;  // VELQOR_COMMAND_LINE, or nullptr
        std::u16string text;
    } const cases[] = {
        {"none", {}, nullptr, u""},
        {"one", {"ut2k3://x/"}, nullptr, u"ut2k3://x/"},
        {"two, joined by a blank", {"ut2k3://x/", "more"}, nullptr, u"ut2k3://x/ more"},
        {"an empty one is quoted", {""}, nullptr, u"\"\""},
        {"blanks are quoted", {"   "}, nullptr, u"\"   \""},
        {"one with a blank is quoted", {"c:\\my games", "x"}, nullptr, u"\"c:\\my games\" x"},
        {"a tab is quoted", {"a\tb"}, nullptr, u"\"a\tb\""},
        {"started: the text as passed", {"  \"ut2k3://x/\" more"}, "\"ut2k3://x/\" more",
         u"\"ut2k3://x/\" more"},
        {"started with only blanks", {"  "}, "", u""},
        {"started without arguments", {}, "", u""},
        {"another start's text is not taken", {"x"}, "y", u"x"},
        {"nor with other arguments", {}, "y", u""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> storage{"velqor"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : storage) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (c.passed) setenv("VELQOR_COMMAND_LINE", c.passed, 1);
        unixsys::SetArguments(static_cast<int>(storage.size()), argv.data());
        EXPECT_EQ(sys::CommandLineText(), c.text) << c.what;
        EXPECT_EQ(getenv("VELQOR_COMMAND_LINE"), nullptr) << c.what << ": left for other programs";
    }
}

TEST(ProgramPath, TheRunningExecutableInWindowsTerms) {
    std::u16string path = sys::ProgramPath();
    EXPECT_EQ(path.rfind(u"z:\\", 0), 0u);
    EXPECT_EQ(sys::ProgramFolder() + u"\\" + path.substr(path.rfind(u'\\') + 1), path);
    EXPECT_NE(sys::ProgramFolder().back(), u'\\');
}

TEST(FileCopy, CopiesContentsAndMode) {
    std::u16string folder = testfiles::FreshFolder();
    testfiles::WriteFile(folder + u"\\a.exe", std::string(200000, 'x') + "end");
    chmod(Host(folder + u"\\a.exe").c_str(), 0750);
    testfiles::WriteFile(folder + u"\\B.EXE", "old");
    sys::FileCopy(folder + u"\\a.exe", folder + u"\\b.exe");  // replaces B.EXE: names match in any case
    EXPECT_EQ(testfiles::ReadFile(folder + u"\\B.EXE"), std::string(200000, 'x') + "end");
    struct stat st;
    ASSERT_EQ(stat(Host(folder + u"\\B.EXE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

// Failures raise errors that say what failed, and leave nothing half-written.
TEST(FileCopy, FailuresAreErrors) {
    std::u16string folder = testfiles::FreshFolder();
    testfiles::WriteFile(folder + u"\\a.exe", "program");
    testfiles::MakeFolder(folder + u"\\taken.exe");
    struct Case {
        std::u16string from, to;
        std::int32_t number;
    } cases[] = {
        {folder + u"\\missing.exe", folder + u"\\b.exe", sys::errFileNotFound},
        {folder, folder + u"\\b.exe", sys::errPermissionDenied},
        {folder + u"\\a.exe", folder + u"\\no\\such\\folder\\b.exe", sys::errPathNotFound},
        {folder + u"\\a.exe", folder + u"\\taken.exe", sys::errPermissionDenied},
    };
    for (const Case& c : cases) {
        try {
            sys::FileCopy(c.from, c.to);
            ADD_FAILURE() << "copied to " << testing::PrintToString(c.to);
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.Number(), c.number) << testing::PrintToString(error.Message());
        }
    }
    // The temporary file of a failed copy is gone.
    EXPECT_EQ(CopyTemporaries(folder), std::vector<std::string>{});
    EXPECT_FALSE(testfiles::IsFile(folder + u"\\b.exe"));
}

// The check before a copy tries a file in the destination's folder and leaves
// nothing behind; a folder that takes no file is named in the system's words.
// (A folder this user may not write: tests/faults, on a read-only mount.)
TEST(FileCopy, CheckCanCopyToLeavesNothingBehind) {
    std::u16string folder = testfiles::FreshFolder();
    sys::CheckCanCopyTo(folder + u"\\velqor.exe");
    EXPECT_EQ(CopyTemporaries(folder), std::vector<std::string>{});
    EXPECT_FALSE(testfiles::IsFile(folder + u"\\velqor.exe"));
    try {
        sys::CheckCanCopyTo(folder + u"\\no such folder\\velqor.exe");
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.Number(), sys::errPathNotFound);
        EXPECT_EQ(error.Message(), sys::StatusText(sys::statusPathNotFound));
    }
}

// Links planted under the names a copy might take (the destination, a mark
// and the process id, as before; the exact form of the random name) are never
// written through: the temporary name is random and created anew.
TEST(FileCopy, PlantedLinksAreNotFollowed) {
    std::u16string folder = testfiles::FreshFolder();
    testfiles::WriteFile(folder + u"\\a.exe", "program");
    testfiles::WriteFile(folder + u"\\victim", "keep me");
    const std::string byPid = Host(folder + u"\\b.exe") + ".velqor-copy-" + std::to_string(getpid());
    const std::string planted = Host(folder + u"\\b.exe") + ".velqor-copy-0123456789abcdef";
    ASSERT_EQ(symlink(Host(folder + u"\\victim").c_str(), byPid.c_str()), 0);
    ASSERT_EQ(symlink(Host(folder + u"\\victim").c_str(), planted.c_str()), 0);
    sys::FileCopy(folder + u"\\a.exe", folder + u"\\b.exe");
    EXPECT_EQ(testfiles::ReadFile(folder + u"\\victim"), "keep me");
    EXPECT_EQ(testfiles::ReadFile(folder + u"\\b.exe"), "program");

    // The next clean-up removes the link of the exact form itself, never what
    // it names; the other is not of Velqor's form and stays.
    sys::RemoveUnfinishedCopies(folder + u"\\b.exe");
    struct stat st;
    EXPECT_NE(lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(lstat(byPid.c_str(), &st), 0);
    EXPECT_EQ(testfiles::ReadFile(folder + u"\\victim"), "keep me");
}

// What a killed copy left is removed; a copy in progress (it holds its
// temporary file locked) and anything not named like a temporary stay.
TEST(FileCopy, RemoveUnfinishedCopiesLeavesCopiesInProgress) {
    std::u16string folder = testfiles::FreshFolder();
    const std::string base = Host(folder + u"\\velqor.exe");
    const std::string killed = base + ".velqor-copy-0123456789abcdef", running = base + ".velqor-copy-fedcba9876543210";
    // Not of the form the copy makes: a user's files, which stay.
    const std::string users[] = {base + ".bak", Host(folder + u"\\other.exe.velqor-copy-0123456789abcdef"),
                                 base + ".velqor-copy-notes.txt", base + ".velqor-copy-0123456789ABCDEF",
                                 base + ".velqor-copy-0123456789abcde", base + ".velqor-copy-0123456789abcdef0"};
    for (const std::string& name : {killed, running}) std::ofstream(name) << "part";
    for (const std::string& name : users) std::ofstream(name) << "the user's";
    mkdir((base + ".velqor-copy-0000000000000000").c_str(), 0755);
    const int held = open(running.c_str(), O_WRONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    sys::RemoveUnfinishedCopies(folder + u"\\velqor.exe");
    EXPECT_EQ(CopyTemporaries(folder).size(), 7u) << testing::PrintToString(CopyTemporaries(folder));
    struct stat st;
    EXPECT_NE(stat(killed.c_str(), &st), 0);
    EXPECT_EQ(stat(running.c_str(), &st), 0);
    for (const std::string& name : users) EXPECT_EQ(stat(name.c_str(), &st), 0) << name;

    close(held);  // the copy was killed after all
    sys::RemoveUnfinishedCopies(folder + u"\\velqor.exe");
    EXPECT_NE(stat(running.c_str(), &st), 0);
}

TEST(FileSystemObject, FileExists) {
    std::u16string folder = testfiles::FreshFolder();
    testfiles::MakeGame(folder + u"\\ut2003", u"UT2003.exe");
    std::unique_ptr<sys::Object> fso = sys::CreateObject(u"scripting.filesystemobject");
    struct Case {
        std::u16string path;
        bool exists;
    } cases[] = {
        {folder + u"\\ut2003\\system\\UT2003.exe", true},
        {folder + u"\\UT2003\\SYSTEM\\ut2003.exe", true},
        {folder + u"\\ut2003\\\\system\\ut2003.exe", true},
        {folder + u"/ut2003/system/ut2003.exe", true},
        {folder + u"\\ut2003\\system", false},
        {folder + u"\\ut2003\\system\\", false},
        {folder + u"\\ut2003\\system\\velqor.exe", false},
        {u"", false},
        {u"q:\\nothing", false},
    };
    for (Case c : cases) EXPECT_EQ(fso->Invoke(u"FileExists", c.path), c.exists) << testing::PrintToString(c.path);
}

TEST(FileSystemObject, UnknownClassOrMethodIsAnError) {
    try {
        sys::CreateObject(u"Scripting.Dictionary");
        ADD_FAILURE();
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.Number(), sys::errCantCreateObject);
    }
    std::u16string path = u"c:\\";
    try {
        sys::CreateObject(u"Scripting.FileSystemObject")->Invoke(u"FolderExists", path);
        ADD_FAILURE();
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.Number(), sys::errNoSuchMethod);
    }
}
