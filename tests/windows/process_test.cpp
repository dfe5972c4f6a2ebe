// Process start and the command-line text, through a stand-in game that logs
// how it was started.
#include "win.h"

#include <gtest/gtest.h>

#include "dialogs.h"
#include "support/test_files.h"

namespace {

class StartGame : public testing::Test {
protected:
    void SetUp() override {
        folder = testfiles::FreshFolder();
        game = sys::ProgramFolder() + u"\\fake_game.exe";
        ASSERT_TRUE(testfiles::IsFile(game)) << "fake_game.exe is built beside the tests";
        log = folder + u"\\launch.log";
        // The started game inherits this environment, so the variable must be set before the
        // start. TearDown removes it again, since null deletes a variable.
        SetEnvironmentVariableA("VELQOR_PROBE_LOG", sys::ToAnsi(log).c_str());
    }
    void TearDown() override { SetEnvironmentVariableA("VELQOR_PROBE_LOG", nullptr); }

    // The game's log, once it has written it: "command=...\narguments=...\nshow=...\n".
    std::string StartAndRead(const std::u16string& command, int style) {
        DeleteFileA(sys::ToAnsi(log).c_str());
        sys::StartProcess(command, style);  // returns without waiting
        // Up to a minute for the game to start: emulated on a busy machine it
        // takes seconds; its log is there whole once it is there at all.
        for (int i = 0; i < 1200 && !testfiles::IsFile(log); ++i) Sleep(50);
        return testfiles::ReadFile(log);
    }

    std::u16string folder, game, log;
};

TEST_F(StartGame, CommandPassesExactlyAndArgumentsAreTheRestTakenWhole) {
    // A program path with blanks, to show that the quotes and not the first blank end the
    // program's name.
    std::u16string spaced = folder + u"\\UT 2003\\System\\UT2003.exe";
    testfiles::MakeFolder(folder + u"\\UT 2003\\System");
    ASSERT_TRUE(CopyFileA(sys::ToAnsi(game).c_str(), sys::ToAnsi(spaced).c_str(), FALSE));

    struct Case {
        std::u16string command;
        std::string arguments;
        // Comes back as the show= line: 1 is a normal window, 2 a minimized one.
        int style;
    };
    const Case cases[] = {
        {u"\"" + game + u"\"   \"ut2k3://127.0.0.1:7777/\"", "\"ut2k3://127.0.0.1:7777/\"", 2},
        {game + u" 127.0.0.1:7777", "127.0.0.1:7777", 2},
        {game, "", 1},
        {game + u"  a  b  ", "a  b  ", 2},  // blanks inside and at the end stay
        {u"\"" + spaced + u"\" -x", "-x", 2},
    };
    for (const Case& c : cases) {
        // The command must come back unchanged, while the arguments lose only the blanks before
        // the first one: "  a  b  " after the program gives "a  b  ".
        std::string expected = "command=" + sys::ToAnsi(c.command) + "\narguments=" + c.arguments +
                               "\nshow=" + std::to_string(c.style) + "\n";
        EXPECT_EQ(StartAndRead(c.command, c.style), expected);
    }
}

TEST_F(StartGame, MissingProgramRaisesFileNotFound) {
    std::u16string missing = folder + u"\\UT2003.exe";
    try {
        sys::StartProcess(missing + u" 127.0.0.1:7777", 2);
        FAIL() << "no error";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.Number(), sys::errFileNotFound);
        // The message names the program alone, without the arguments that followed it.
        EXPECT_EQ(error.Message(), u"File not found: " + missing);
    }
}

// velqor.exe in link mode from a folder without UT2003.exe: the process start
// fails, and the report of unhandled errors shows why and ends the program.
TEST(Report, LinkModeWithoutTheGameShowsTheErrorAndEnds) {
    std::string velqor = sys::ToAnsi(sys::ProgramFolder() + u"\\velqor.exe");
    ASSERT_TRUE(testfiles::IsFile(sys::FromAnsi(velqor))) << "velqor.exe is built beside the tests";
    std::string command = "\"" + velqor + "\" \"ut2k3://127.0.0.1:7777/\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    dialogs::Seen seen = dialogs::WaitAndClose(process.dwProcessId, IDOK);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);  // ends soon after the box
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, "velqor");
    EXPECT_EQ(seen.text, "File not found: " + sys::ToAnsi(sys::ProgramFolder()) + "\\UT2003.exe");
    EXPECT_NE(exitCode, 0u);
}

}  // namespace
