// Process start from a command text, as CreateProcess starts a Windows program:
// the program is the quoted part, or else the text up to the first blank after
// which an existing program file ends. A name without an extension gets
// ".exe". The rest after the program and one blank reaches the program whole,
// as its one argument, and a program of ours also finds it in
// VELQOR_COMMAND_LINE, so that it sees the command-line text Windows would show.
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform.h"
#include "unix.h"

extern char** environ;

namespace {

struct Launch {
    std::string program;  // the host path of the program file
    bool hasRest = false;
    std::string rest;  // ANSI, after the program and the blank that ends it
};

bool HasExtension(const std::string& name) {
    const std::size_t folder = name.find_last_of("\\/");
    return name.find('.', folder == std::string::npos ? 0 : folder + 1) != std::string::npos;
}

// The host path of the program file that a program text names, or "" when
// there is no such file.
std::string ProgramFile(const std::string& name) {
    if (name.empty()) return "";
    const std::string host = unixsys::HostPath(HasExtension(name) ? name : name + ".exe");
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? host : "";
}

// "\"c:\\x y\\a.exe\" rest": the quoted part is the program, whether it exists or not.
bool ResolveQuoted(const std::string& command, Launch& launch) {
    const std::size_t close = command.find('"', 1);
    launch.program = ProgramFile(command.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    if (close != std::string::npos && close + 1 < command.size()) {
        launch.hasRest = true;
        launch.rest = command.substr(command[close + 1] == ' ' ? close + 2 : close + 1);
    }
    return !launch.program.empty();
}

// "c:\\my games\\a.exe rest": each blank in turn ends the candidate program
// name, then the whole text does; the first candidate that names a program
// file wins.
bool ResolveUnquoted(const std::string& command, Launch& launch) {
    for (std::size_t blank = command.find(' ');; blank = command.find(' ', blank + 1)) {
        launch.program = ProgramFile(command.substr(0, blank));
        if (!launch.program.empty()) {
            launch.hasRest = blank != std::string::npos;
            if (launch.hasRest) launch.rest = command.substr(blank + 1);
            return true;
        }
        if (blank == std::string::npos) return false;
    }
}

// The program a command names, for a message: the quoted text, or everything
// up to ".exe" and a blank, or up to the first blank.
std::string ProgramShown(const std::string& command) {
    if (!command.empty() && command[0] == '"') return command.substr(1, command.find('"', 1) - 1);
    for (std::size_t at = command.find(' '); at != std::string::npos; at = command.find(' ', at + 1)) {
        if (at >= 4 && strncasecmp(command.c_str() + at - 4, ".exe", 4) == 0) return command.substr(0, at);
    }
    return command.substr(0, command.find(' '));
}

// The arguments text that Windows' GetCommandLine shows after the program.
std::string ArgumentsText(const std::string& rest) {
    const std::size_t start = rest.find_first_not_of(" \t");
    return start == std::string::npos ? "" : rest.substr(start);
}

// This process's environment with the window style and the command-line text
// of the started program in place of any inherited ones.
std::vector<std::string> Environment(int windowStyle, const Launch& launch) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "VELQOR_WINDOW_STYLE=", 20) != 0 && std::strncmp(*e, "VELQOR_COMMAND_LINE=", 20) != 0)
            environment.emplace_back(*e);
    }
    environment.push_back("VELQOR_WINDOW_STYLE=" + std::to_string(windowStyle));
    environment.push_back("VELQOR_COMMAND_LINE=" + unixsys::AnsiToHost(ArgumentsText(launch.rest)));
    return environment;
}

void Spawn(const Launch& launch, std::vector<std::string> environment, const std::string& shown) {
    std::string argument = unixsys::AnsiToHost(launch.rest);
    std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
    if (launch.hasRest) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid;
    const int rc = posix_spawn(&pid, launch.program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0) {
        throw sys::Error(rc == EACCES ? sys::errPermissionDenied : sys::errFileNotFound,
                         u"Cannot start " + sys::FromAnsi(shown) + u": " + unixsys::Utf16(std::strerror(rc)));
    }
}

}  // namespace

namespace sys {

void StartProcess(const std::u16string& command, int windowStyle) {
    const std::string ansi = ToAnsi(command);
    Launch launch;
    const bool found = !ansi.empty() && ansi[0] == '"' ? ResolveQuoted(ansi, launch) : ResolveUnquoted(ansi, launch);
    if (!found) throw Error(errFileNotFound, u"File not found: " + FromAnsi(ProgramShown(ansi)));
    Spawn(launch, Environment(windowStyle, launch), ProgramShown(ansi));
}

}  // namespace sys
