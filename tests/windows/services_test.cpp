// The platform's services against the real system: ANSI text, status texts,
// the FileSystemObject through COM, file copy.
#include <gtest/gtest.h>

#include "platform.h"
#include <windows.h>
#include "support/test_files.h"

namespace {

// Western Windows and Wine under an English or C locale use Windows-1252.
TEST(AnsiText, SystemCodePageWithQuestionMarkForWhatItCannotHold) {
    std::string ansi = sys::ToAnsi(u"caf\u00e9 \u20ac \u03a9");
    if (ansi != "caf\xe9 \x80 ?") GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    EXPECT_EQ(sys::FromAnsi("caf\xe9 \x80"), u"caf\u00e9 \u20ac");
}

TEST(AnsiText, KeepsNulsAndEmptyText) {
    EXPECT_EQ(sys::ToAnsi(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(sys::FromAnsi(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(sys::ToAnsi(u""), "");
    EXPECT_EQ(sys::FromAnsi(""), u"");
}

TEST(StatusText, SystemWordingWithoutLineBreak) {
    for (std::int32_t status : {sys::statusFileNotFound, sys::statusAccessDenied, sys::statusMoreData}) {
        std::u16string text = sys::StatusText(status);
        EXPECT_FALSE(text.empty()) << status;
        EXPECT_EQ(text.find_first_of(u"\r\n"), std::u16string::npos) << status;
    }
    EXPECT_NE(sys::StatusText(sys::statusFileNotFound), sys::StatusText(sys::statusAccessDenied));
}

class FileSystemObject : public testing::Test {
protected:
    void SetUp() override {
        folder = testfiles::FreshFolder();
        testfiles::WriteFile(folder + u"\\UT2003.exe", "game");
        testfiles::MakeFolder(folder + u"\\system");
    }

    std::optional<bool> FileExists(std::u16string& path) {
        return sys::CreateObject(u"Scripting.FileSystemObject")->Invoke(u"FileExists", path);
    }

    std::u16string folder;
};

TEST_F(FileSystemObject, FileExistsOnlyForFiles) {
    struct Case {
        std::u16string path;
        bool exists;
    };
    std::u16string forward = folder;
    for (char16_t& c : forward) c = c == u'\\' ? u'/' : c;
    const Case cases[] = {
        {folder + u"\\UT2003.exe", true},
        {folder + u"\\ut2003.EXE", true},  // any letter case
        {forward + u"/UT2003.exe", true},  // forward slashes
        {folder + u"\\system", false},     // a folder is no file
        {folder + u"\\missing.exe", false},
        {folder + u"\\missing\\UT2003.exe", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        std::u16string argument = c.path;
        EXPECT_EQ(FileExists(argument), std::optional<bool>(c.exists)) << sys::ToAnsi(c.path);
        EXPECT_EQ(argument, c.path);  // passed by reference, left as it was
    }
}

TEST(AutomationObject, UnknownClassAndUnknownMethodRaise) {
    try {
        sys::CreateObject(u"Velqor.NoSuchClass");
        FAIL() << "no error";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.Number(), sys::errCantCreateObject);
    }
    auto object = sys::CreateObject(u"Scripting.FileSystemObject");
    std::u16string argument = u"c:\\";
    try {
        object->Invoke(u"NoSuchMethod", argument);
        FAIL() << "no error";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.Number(), sys::errNoSuchMethod);
    }
}

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

class Copy : public testing::Test {
protected:
    void SetUp() override {
        folder = testfiles::FreshFolder();
        source = folder + u"\\velqor.exe";
        testfiles::WriteFile(source, std::string("MZ\0program", 10));
        testfiles::MakeFolder(folder + u"\\ut2003\\system");
    }
    std::u16string folder, source;
};

TEST_F(Copy, WritesAndOverwrites) {
    std::u16string destination = folder + u"\\ut2003\\system\\velqor.exe";
    sys::FileCopy(source, destination);
    EXPECT_EQ(testfiles::ReadFile(destination), std::string("MZ\0program", 10));

    testfiles::WriteFile(source, "second");
    sys::FileCopy(source, destination);
    EXPECT_EQ(testfiles::ReadFile(destination), "second");
}

TEST_F(Copy, FailureNamesBothPathsAndTheReason) {
    struct Case {
        std::u16string source, destination;
        std::int32_t number;
    };
    const Case cases[] = {
        {folder + u"\\missing.exe", folder + u"\\ut2003\\system\\velqor.exe", sys::errFileNotFound},
        {source, folder + u"\\no such folder\\velqor.exe", sys::errPathNotFound},
    };
    for (const Case& c : cases) {
        try {
            sys::FileCopy(c.source, c.destination);
            ADD_FAILURE() << "no error for " << sys::ToAnsi(c.source);
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.Number(), c.number);
            EXPECT_NE(error.Message().find(c.source), std::u16string::npos);
            EXPECT_NE(error.Message().find(c.destination), std::u16string::npos);
            EXPECT_GT(error.Message().size(), c.source.size() + c.destination.size() + 10);  // and a reason
        }
    }
    EXPECT_FALSE(testfiles::IsFile(folder + u"\\ut2003\\system\\velqor.exe"));
}

// The check before a copy tries a file in the destination's folder and leaves
// nothing behind; a folder that takes no file is named in the system's words.
TEST_F(Copy, CheckCanCopyToLeavesNothingBehind) {
    const std::u16string destination = folder + u"\\ut2003\\system\\velqor.exe";
    sys::CheckCanCopyTo(destination);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((sys::ToAnsi(folder) + "\\ut2003\\system\\*").c_str(), &found);
    int entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do entries += std::string(found.cFileName) != "." && std::string(found.cFileName) != "..";
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(entries, 0);
    try {
        sys::CheckCanCopyTo(folder + u"\\no such folder\\velqor.exe");
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.Number(), sys::errPathNotFound);
        EXPECT_EQ(error.Message(), sys::StatusText(ERROR_PATH_NOT_FOUND));
    }
}

// A copy in progress holds its temporary file open for nobody else; one that
// was killed holds nothing, and the next clean-up removes what it left. Only
// the exact name form goes: a user's file that merely begins like one, or one
// in another letter case (Windows' own matching is blind to it), stays.
TEST_F(Copy, RemoveUnfinishedCopiesLeavesCopiesInProgress) {
    const std::u16string destination = folder + u"\\ut2003\\system\\velqor.exe";
    const std::u16string killed = destination + u".velqor-copy-0123456789abcdef";
    const std::u16string running = destination + u".velqor-copy-fedcba9876543210";
    const std::u16string users[] = {
        folder + u"\\ut2003\\system\\velqor.exe.bak",
        destination + u".velqor-copy-notes.txt",
        destination + u".VELQOR-COPY-0011223344556677",
        destination + u".velqor-copy-8899AABBCCDDEEFF",
        destination + u".velqor-copy-0123456789abcde",
    };
    testfiles::WriteFile(killed, "part");
    for (const std::u16string& user : users) testfiles::WriteFile(user, "the user's");
    HANDLE held = CreateFileW(Wide(running), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    sys::RemoveUnfinishedCopies(destination);
    EXPECT_FALSE(testfiles::IsFile(killed));
    EXPECT_TRUE(testfiles::IsFile(running));
    for (const std::u16string& user : users) EXPECT_EQ(testfiles::ReadFile(user), "the user's") << sys::ToAnsi(user);

    CloseHandle(held);  // the copy was killed after all
    sys::RemoveUnfinishedCopies(destination);
    EXPECT_FALSE(testfiles::IsFile(running));

    // A copy leaves nothing beside its destination: what is there is the user's.
    sys::FileCopy(source, destination);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(destination + u".velqor-copy-*"), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::size_t names = 0;
    do ++names; while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_EQ(names, 4u);
}

// What the patch looks at before its first write: a source that cannot be
// read, a folder in the destination's place, a path too long for the copy's
// temporary name beside it. A whole copy of this program is found possible.
TEST_F(Copy, ProblemsAreFoundBeforeTheCopy) {
    const std::u16string destination = folder + u"\\ut2003\\system\\velqor.exe";
    EXPECT_EQ(sys::CopyProblem(sys::ProgramPath(), destination), u"");
    EXPECT_NE(sys::CopyProblem(folder + u"\\missing.exe", destination), u"");
    testfiles::MakeFolder(folder + u"\\ut2003\\system\\taken.exe");
    const std::u16string taken = sys::CopyProblem(source, folder + u"\\ut2003\\system\\taken.exe");
    EXPECT_NE(taken.find(u"taken.exe is a folder"), std::u16string::npos) << sys::ToAnsi(taken);
    // The destination at 259 - 29 characters is the longest that works.
    const std::u16string base = folder + u"\\ut2003\\system\\";
    const std::size_t longest = MAX_PATH - 1 - 29;
    const std::u16string fits = base + std::u16string(longest - base.size() - 4, u'v') + u".exe";
    const std::u16string tooLong = base + std::u16string(longest + 1 - base.size() - 4, u'v') + u".exe";
    EXPECT_EQ(sys::CopyProblem(source, fits), u"");
    const std::u16string problem = sys::CopyProblem(source, tooLong);
    EXPECT_NE(problem.find(u"too long"), std::u16string::npos) << sys::ToAnsi(problem);
    EXPECT_FALSE(testfiles::IsFile(tooLong));
}

// The program's own path and the copy go through the wide functions: a
// folder whose name the ANSI code page cannot hold (Windows-1252 here) is
// copied from as any other.
TEST_F(Copy, FromAFolderOutsideTheCodePage) {
    const std::u16string own = folder + u"\\\u0141ukasz \u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0438";
    ASSERT_TRUE(CreateDirectoryW(Wide(own), nullptr));
    const std::u16string program = own + u"\\velqor.exe";
    ASSERT_TRUE(CopyFileW(Wide(sys::ProgramPath()), Wide(program), FALSE));
    const std::u16string destination = folder + u"\\ut2003\\system\\velqor.exe";
    EXPECT_EQ(sys::CopyProblem(program, destination), u"");
    sys::FileCopy(program, destination);
    EXPECT_TRUE(sys::IsWholeProgram(destination));
    EXPECT_TRUE(testfiles::ReadFile(destination) == testfiles::ReadFile(sys::ProgramPath()));
}

// A whole program is one with all its parts; a truncated one, a few bytes or
// a text are not.
TEST_F(Copy, WholePrograms) {
    const std::string program = testfiles::ReadFile(sys::ProgramPath());
    const std::u16string file = folder + u"\\ut2003\\system\\velqor.exe";
    EXPECT_TRUE(sys::IsWholeProgram(sys::ProgramPath()));
    const struct {
        std::string contents;
        bool whole;
    } cases[] = {
        {program, true},
        {program + "more after the end", true},
        {program.substr(0, program.size() - 1), false},
        {program.substr(0, 1024), false},
        {"MZ", false},
        {"", false},
        {"a text\r\n", false},
    };
    for (const auto& c : cases) {
        testfiles::WriteFile(file, c.contents);
        EXPECT_EQ(sys::IsWholeProgram(file), c.whole) << c.contents.size() << " bytes";
    }
    EXPECT_FALSE(sys::IsWholeProgram(folder + u"\\ut2003\\system"));
    EXPECT_FALSE(sys::IsWholeProgram(folder + u"\\missing.exe"));
}

// A copy killed at any moment leaves no part of the file under the
// destination's name, and the next clean-up and copy leave one whole file.
TEST_F(Copy, KilledCopyLeavesNothingHalfDone) {
    const std::u16string big = folder + u"\\big.exe", destination = folder + u"\\ut2003\\system\\velqor.exe";
    std::string contents(24 << 20, 'x');
    for (std::size_t i = 0; i < contents.size(); i += 4096) contents[i] = static_cast<char>(i >> 12);
    testfiles::WriteFile(big, contents);
    const std::string copier = sys::ToAnsi(sys::ProgramFolder()) + "\\copy_process.exe";
    ASSERT_TRUE(testfiles::IsFile(sys::FromAnsi(copier))) << "copy_process.exe is built beside the tests";
    bool killedMidway = false;
    const std::string pattern = sys::ToAnsi(destination) + ".velqor-copy-*";
    WIN32_FIND_DATAA found;
    // Killed at once, as soon as its temporary file is there, and a little later.
    for (int delay : {-1, 0, 2, 10}) {
        SCOPED_TRACE("killed " + std::to_string(delay) + " ms after the temporary file appeared");
        std::string command = "\"" + copier + "\" \"" + sys::ToAnsi(big) + "\" \"" + sys::ToAnsi(destination) + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        for (int waited = 0; delay >= 0 && waited < 20000; ++waited) {
            HANDLE search = FindFirstFileA(pattern.c_str(), &found);
            if (search != INVALID_HANDLE_VALUE) {
                FindClose(search);
                Sleep(delay);
                break;
            }
            if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
        }
        TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);

        if (testfiles::IsFile(destination)) {
            EXPECT_EQ(testfiles::ReadFile(destination) == contents, true) << "a partial file under the name";
        }
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            killedMidway = true;
            FindClose(search);
        }
        sys::RemoveUnfinishedCopies(destination);
        search = FindFirstFileA(pattern.c_str(), &found);
        EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left after the clean-up: " << found.cFileName;
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
        sys::FileCopy(big, destination);
        EXPECT_EQ(testfiles::ReadFile(destination) == contents, true);
        DeleteFileA(sys::ToAnsi(destination).c_str());
    }
    // At least one kill came while the copy was being written.
    EXPECT_TRUE(killedMidway);
}

// The undo line names what a terminal of the player's lacks: under Wine the
// prefix, where it is not ~/.wine, and the loader, where it is not one of the
// system's (under /usr), each quoted for the shell; on Windows no command.
TEST(UndoHint, NamesThePrefixAndTheLoaderWhereATerminalLacksThem) {
    const std::u16string file = u"c:\\ut2003\\system\\velqor-undo.reg";
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
        EXPECT_EQ(sys::UndoHint(file), u"To put it back, open that file: the registry editor imports it.");
        return;
    }
    const std::u16string home = testfiles::FreshFolder() + u"\\home";
    for (const char16_t* folder : {u"", u"\\.wine", u"\\Games", u"\\Games\\it's UT"}) testfiles::MakeFolder(home + folder);
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    auto toUnix = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    ASSERT_NE(toUnix, nullptr);
    char* unixHome = toUnix(Wide(home));
    ASSERT_NE(unixHome, nullptr);
    const std::u16string unix = sys::FromAnsi(unixHome);
    HeapFree(GetProcessHeap(), 0, unixHome);

    struct Case {
        const char* what;
        std::u16string prefix, loader, command;
    };
    // Joined by the shell's continuation, one part a line.
    const std::u16string next = u" \\\n  ";
    const std::u16string regedit = u" regedit" + next + u"'c:\\ut2003\\system\\velqor-undo.reg'";
    const Case cases[] = {
        {"~/.wine and the system's Wine", home + u"\\.wine", u"/usr/lib/wine/wine64", u"wine" + regedit},
        {"~/.wine, named with a closing backslash", home + u"\\.wine\\", u"/usr/bin/wine", u"wine" + regedit},
        {"a prefix of its own", home + u"\\Games", u"/usr/lib/wine/wine",
         u"WINEPREFIX='" + unix + u"/Games'" + next + u"wine" + regedit},
        {"a prefix whose path holds a quote and a blank", home + u"\\Games\\it's UT", u"/usr/lib/wine/wine64",
         u"WINEPREFIX='" + unix + u"/Games/it'\\''s UT'" + next + u"wine" + regedit},
        {"a Wine of its own, as Lutris brings", home + u"\\Games",
         u"/home/p/.local/share/lutris/runners/wine/wine-ge-8/bin/wine",
         u"WINEPREFIX='" + unix + u"/Games'" + next +
             u"'/home/p/.local/share/lutris/runners/wine/wine-ge-8/bin/wine'" + regedit},
        {"~/.wine with a Wine of its own", home + u"\\.wine", u"/opt/wine-staging/bin/wine",
         u"'/opt/wine-staging/bin/wine'" + regedit},
    };
    auto variable = [](const wchar_t* name) {
        wchar_t value[32768];
        DWORD size = GetEnvironmentVariableW(name, value, 32768);
        return size ? std::wstring(value, size) : std::wstring();
    };
    const std::wstring configDir = variable(L"WINECONFIGDIR"), homeDir = variable(L"WINEHOMEDIR"),
                       loader = variable(L"WINELOADER");
    SetEnvironmentVariableW(L"WINEHOMEDIR", Wide(u"\\??\\" + home));
    for (const Case& c : cases) {
        SetEnvironmentVariableW(L"WINECONFIGDIR", Wide(u"\\??\\" + c.prefix));
        SetEnvironmentVariableW(L"WINELOADER", Wide(c.loader));
        EXPECT_EQ(sys::ToAnsi(sys::UndoHint(file)), sys::ToAnsi(u"To put it back, run in a terminal:\n  " + c.command))
            << c.what;
    }
    SetEnvironmentVariableW(L"WINECONFIGDIR", configDir.empty() ? nullptr : configDir.c_str());
    SetEnvironmentVariableW(L"WINEHOMEDIR", homeDir.empty() ? nullptr : homeDir.c_str());
    SetEnvironmentVariableW(L"WINELOADER", loader.empty() ? nullptr : loader.c_str());
}

}  // namespace

// The folders of the undo file and the patch lock, as the system gives them:
// the administrators' one in the common application data with a rule of its
// own, trusted once made; a lock that an event of its old name does not stop,
// that a second taker finds held, and takes once it is let go.
TEST(UndoFolder, MadeTrustedAndLocked) {
    const std::u16string machine = sys::UndoFolder(true, true), user = sys::UndoFolder(false, true);
    const auto endsWith = [](const std::u16string& text, const std::u16string& tail) {
        return text.size() >= tail.size() &&
               sys::ToAnsi(text.substr(text.size() - tail.size())) == sys::ToAnsi(tail);
    };
    EXPECT_TRUE(endsWith(machine, u"\\ProgramData\\Velqor")) << sys::ToAnsi(machine);
    EXPECT_TRUE(endsWith(user, u"\\AppData\\Local\\Velqor")) << sys::ToAnsi(user);
    EXPECT_EQ(sys::UndoFolder(true, false), machine);
    // What the lock once was, a name any program may take: it stops no patch.
    HANDLE squatter = CreateEventW(nullptr, FALSE, FALSE, L"Local\\velqor-patch");
    ASSERT_NE(squatter, nullptr);
    std::unique_ptr<sys::PatchLock> first = sys::TryLockPatches(true);
    CloseHandle(squatter);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sys::TryLockPatches(true), nullptr);
    EXPECT_EQ(sys::TryLockPatches(false), nullptr) << "the user's lock is held too";
    first.reset();
    EXPECT_NE(sys::TryLockPatches(false), nullptr);
}
