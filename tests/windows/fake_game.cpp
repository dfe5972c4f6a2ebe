// A stand-in for a game: writes how it was started to a log and ends.
//
//   command=<the whole command line, as GetCommandLineA gives it>
//   arguments=<the arguments part, as sys::CommandLineText gives it>
//   show=<STARTUPINFO's wShowWindow, or "none" without STARTF_USESHOWWINDOW>
//
// The log is the file that VELQOR_PROBE_LOG names, or launch.log beside the
// program. It is written whole under another name and then renamed, so a
// reader never sees half of it. Each start also adds a line to <log>.starts,
// so that a test can tell one start from two.
#include <string>

#include "win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);

    std::string log = "command=" + std::string(GetCommandLineA()) + "\n";
    log += "arguments=" + sys::ToAnsi(sys::CommandLineText()) + "\n";
    log += "show=" + ((startup.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(startup.wShowWindow) : "none") + "\n";

    char path[MAX_PATH] = "";
    if (GetEnvironmentVariableA("VELQOR_PROBE_LOG", path, MAX_PATH) == 0 || path[0] == '\0') {
        std::string folder = sys::ToAnsi(sys::ProgramFolder());
        lstrcpynA(path, (folder + "\\launch.log").c_str(), MAX_PATH);
    }
    const std::string starts = std::string(path) + ".starts";
    HANDLE counter = CreateFileA(starts.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (counter != INVALID_HANDLE_VALUE) {
        DWORD wrote = 0;
        WriteFile(counter, "start\n", 6, &wrote, nullptr);
        CloseHandle(counter);
    }
    std::string partial = std::string(path) + ".part";
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, log.data(), static_cast<DWORD>(log.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExA(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
