// Starts a program from a command text with a window style; does not wait.
#include "win.h"

namespace sys {

namespace {

// The program that a command names, for the error message: the quoted text,
// or everything up to ".exe" and a blank, or up to the first blank.
std::u16string ProgramOf(const std::u16string& command) {
    if (!command.empty() && command[0] == u'"') {
        std::size_t close = command.find(u'"', 1);
        return command.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1);
    }
    for (std::size_t at = 0; at + 4 <= command.size(); ++at) {
        std::u16string ending = command.substr(at, 4);
        for (char16_t& c : ending) c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        if (ending == u".exe" && (at + 4 == command.size() || command[at + 4] == u' ')) return command.substr(0, at + 4);
    }
    return command.substr(0, command.find(u' '));
}

}  // namespace

void StartProcess(const std::u16string& command, int windowStyle) {
    std::string commandLine = ToAnsi(command);  // CreateProcessA may write into it
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(windowStyle);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        DWORD status = GetLastError();
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
            throw Error(errFileNotFound, u"File not found: " + ProgramOf(command));
        }
        std::int32_t number = status == ERROR_ACCESS_DENIED ? errPermissionDenied : errFileNotFound;
        throw Error(number, StatusText(static_cast<std::int32_t>(status)) + u": " + ProgramOf(command));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace sys
