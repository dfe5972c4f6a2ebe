// velqor-open as the shell opens a clicked link: the scheme's command from the
// store, %1 replaced by the link, environment references of a REG_EXPAND_SZ
// command expanded; and a link it cannot open ends it with a non-zero status
// and says why, telling a missing registration from a store it cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "temp_root.h"
#include "tool_process.h"

namespace {

// Appended to a scheme's key, as in "ut2k3\\" + command. The program to start is the unnamed value
// of that key, so the cases write it with an empty value name.
const std::string command = "shell\\open\\command";

// One registration and what must come of it. prepare runs in a fresh root in which the game is
// already installed, so it adds only the registry's side, or puts something else in the store's
// place.
struct Case {
    const char* what;
    std::function<void(const TempRoot&)> prepare;
    // Compared whole. "<store>" stands for the store's path, which is known only once the case's
    // root exists.
    std::string output;  // velqor-open's messages and "exit N"
    // The quotes around the link belong to the expected text: the script logs its first argument
    // as it gets it, and the quotes around %1 come with it.
    std::string game;    // what the game received, "" when it did not run
};

// The game at c:\Games\UT 2003\System\UT2003.exe logs its one argument.
void InstallGame(const TempRoot& root) {
    // The blank in "UT 2003" matters: a command cut at its first blank would name c:\Games\UT,
    // which does not exist.
    const std::string system = root.Path() + "/drive_c/Games/UT 2003/System";
    std::filesystem::create_directories(system);
    // The log is written whole, then renamed: the test reads it once it exists.
    std::ofstream(system + "/UT2003.exe") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << root.Path() << "/game.tmp' && mv '"
                                          << root.Path() << "/game.tmp' '" << root.Path() << "/game.log'\n";
    // The stream above is a temporary, closed at the end of its statement, so the script is
    // complete here. A file made by a stream is not executable, and the system would refuse to
    // start it.
    chmod((system + "/UT2003.exe").c_str(), 0755);
}

// A failed ASSERT leaves only this helper, not the test that called it: the case goes on, and its
// later expectations may fail as well.
void Tool(const TempRoot& root, const std::vector<std::string>& args) {
    std::string output;
    ASSERT_EQ(RunTool(root.Path(), args, &output), 0) << output;
}

TEST(VelqorOpen, OpensTheLinkOrSaysWhyNot) {
    const std::string store = "the registry store ";
    const Case cases[] = {
        {"a quoted command", [](const TempRoot& r) { Tool(r, {"set", "ut2k3\\" + command, "",
                                                              "\"c:\\Games\\UT 2003\\System\\UT2003.exe\" \"%1\""}); },
         "exit 0\n", "\"ut2k3://127.0.0.1:7777/\""},
        {"an unquoted command with blanks", [](const TempRoot& r) {
             Tool(r, {"set", "ut2k3\\" + command, "", "c:\\Games\\UT 2003\\System\\UT2003.exe \"%1\""}); },
         "exit 0\n", "\"ut2k3://127.0.0.1:7777/\""},
        {"REG_EXPAND_SZ: references expanded, names in any case", [](const TempRoot& r) {
             // The reference is in lower case while the test sets VELQOR_GAMES, so this passes
             // only if case is ignored: %velqor_games% becomes c:\Games.
             Tool(r, {"setx", "ut2k3\\" + command, "", "\"%velqor_games%\\UT 2003\\System\\UT2003.exe\" \"%1\""}); },
         "exit 0\n", "\"ut2k3://127.0.0.1:7777/\""},
        {"REG_EXPAND_SZ: an unknown reference stays", [](const TempRoot& r) {
             Tool(r, {"setx", "ut2k3\\" + command, "", "\"%NoSuchVariable%\\UT2003.exe\" \"%1\""}); },
         "velqor-open: File not found: %NoSuchVariable%\\UT2003.exe\nexit 1\n", ""},
        {"REG_SZ: references stay", [](const TempRoot& r) {
             // The same reference as in the expanding case, but stored by "set" instead of "setx".
             // VELQOR_GAMES is set here too, so only the value's type keeps it from being
             // expanded.
             Tool(r, {"set", "ut2k3\\" + command, "", "\"%VELQOR_GAMES%\\UT 2003\\System\\UT2003.exe\" \"%1\""}); },
         "velqor-open: File not found: %VELQOR_GAMES%\\UT 2003\\System\\UT2003.exe\nexit 1\n", ""},
        // The shell reads HKEY_CLASSES_ROOT: the user's classes ahead of the machine's.
        {"a command in the user's classes alone", [](const TempRoot& r) {
             Tool(r, {"set", "HKCU\\Software\\Classes\\ut2k3\\" + command, "",
                      "\"c:\\Games\\UT 2003\\System\\UT2003.exe\" \"%1\""}); },
         "exit 0\n", "\"ut2k3://127.0.0.1:7777/\""},
        {"the user's command over the machine's", [](const TempRoot& r) {
             // This path is never installed. If the machine's command were chosen, the case would
             // end with "File not found" instead of a logged link.
             Tool(r, {"set", "HKLM\\Software\\Classes\\ut2k3\\" + command, "", "\"c:\\Games\\UT2003.exe\" \"%1\""});
             Tool(r, {"set", "HKCU\\Software\\Classes\\ut2k3\\" + command, "",
                      "\"c:\\Games\\UT 2003\\System\\UT2003.exe\" \"%1\""}); },
         "exit 0\n", "\"ut2k3://127.0.0.1:7777/\""},
        {"a user's key without a command hides the machine's", [](const TempRoot& r) {
             Tool(r, {"set", "HKLM\\Software\\Classes\\ut2k3\\" + command, "",
                      "\"c:\\Games\\UT 2003\\System\\UT2003.exe\" \"%1\""});
             // Makes the user's command key with a value "x" but no unnamed value. The machine's
             // command would start the installed game, so the expected message shows that the
             // lookup does not fall back to it.
             Tool(r, {"set", "HKCU\\Software\\Classes\\ut2k3\\" + command, "x", "y"}); },
         "velqor-open: no program is registered for links of the scheme \"ut2k3\"\nexit 1\n", ""},
        {"no registration", [](const TempRoot& r) { Tool(r, {"set", "unreal", "", "URL:Unreal"}); },
         "velqor-open: no program is registered for links of the scheme \"ut2k3\"\nexit 1\n", ""},
        {"a command key without a command", [](const TempRoot& r) { Tool(r, {"set", "ut2k3\\" + command, "x", "y"}); },
         "velqor-open: no program is registered for links of the scheme \"ut2k3\"\nexit 1\n", ""},
        {"a program that is not there", [](const TempRoot& r) {
             Tool(r, {"set", "ut2k3\\" + command, "", "\"c:\\Games\\UT2003.exe\" \"%1\""}); },
         "velqor-open: File not found: c:\\Games\\UT2003.exe\nexit 1\n", ""},
        {"a folder in the store's place",
         [](const TempRoot& r) { std::filesystem::create_directory(r.StorePath()); },
         "velqor-open: " + store + "<store> cannot be read: "
         "An I/O operation initiated by the registry failed unrecoverably.\nexit 1\n", ""},
        {"a store that is no database",
         [](const TempRoot& r) { std::ofstream(r.StorePath()) << std::string(8192, 'Z'); },
         "velqor-open: " + store + "<store> cannot be read: The configuration registry database is corrupt.\nexit 1\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so no registration, damaged store or game log carries over to
        // the next.
        TempRoot root;
        InstallGame(root);
        c.prepare(root);
        // Set before the process starts, since a child gets its environment at its start.
        setenv("VELQOR_GAMES", "c:\\Games", 1);
        // The argument after the script becomes the shell's $0, so the program's path needs no
        // quoting inside the script. Errors are merged into the output and the status is printed
        // as text, so one comparison covers both; the shell's own status is that of echo.
        ToolProcess open(root.Path(), {"sh", "-c", "\"$0\" ut2k3://127.0.0.1:7777/ 2>&1; echo \"exit $?\"", VELQOR_OPEN});
        open.Wait();
        std::string expected = c.output;
        if (expected.find("<store>") != std::string::npos) expected.replace(expected.find("<store>"), 7, root.StorePath());
        EXPECT_EQ(open.Output(), expected);
        const std::string log = root.Path() + "/game.log";
        // The game may still be running when velqor-open has ended, so its log gets up to 200
        // waits of 10 ms, about 2 seconds. Cases that expect no game skip the wait.
        for (int i = 0; i < 200 && !c.game.empty() && !std::filesystem::exists(log); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log);
        // A log that does not exist reads as an empty string, which is what a case without a game
        // expects.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.game);
    }
}

// A store that another process holds locked: after a few seconds of waiting,
// velqor-open says that the store is in use by another process.
TEST(VelqorOpen, AStoreHeldByAnotherProcessIsNamedAsTheCause) {
    TempRoot root;
    InstallGame(root);
    // Written before the holder starts, because the tool needs the store itself. With a working
    // command and an installed game, the lock is the only thing left that can stop the link.
    Tool(root, {"set", "ut2k3\\" + command, "", "\"c:\\Games\\UT 2003\\System\\UT2003.exe\" \"%1\""});
    // Declared after root, so it is destroyed before the folder that holds the store it has
    // locked.
    ToolProcess holder(root.Path(), {ToolPath(), "hold", "exclusive"});
    // Waits up to 5 seconds for the holder to report. Starting velqor-open earlier could let it
    // read the store before the lock is taken.
    for (int i = 0; i < 500 && holder.OutputSoFar().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Fatal on purpose: without the lock, velqor-open would simply start the game and the rest
    // would say nothing about a held store.
    ASSERT_EQ(holder.OutputSoFar(), "held\n");
    ToolProcess open(root.Path(), {"sh", "-c", "\"$0\" ut2k3://x/ 2>&1; echo \"exit $?\"", VELQOR_OPEN});
    open.Wait();
    EXPECT_EQ(open.Output(), "velqor-open: the registry store " + root.StorePath() +
                                 " cannot be read: The process cannot access the file because it is being used by "
                                 "another process.\nexit 1\n");
}

}  // namespace
