// Process start from a command text, as a Windows program is started: the
// program is the text up to the first blank (or the quoted part), and the
// rest after that blank is the program's one command-line text.
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform.h"
#include "unix.h"

extern char** environ;

namespace sys {

void StartProcess(const std::u16string& command, int windowStyle) {
    const std::string ansi = ToAnsi(command);
    std::string program, rest;
    bool hasRest = false;
    if (!ansi.empty() && ansi[0] == '"') {
        std::size_t close = ansi.find('"', 1);
        program = ansi.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < ansi.size() && ansi[close + 1] == ' ') {
            hasRest = true;
            rest = ansi.substr(close + 2);
        }
    } else {
        std::size_t blank = ansi.find(' ');
        program = ansi.substr(0, blank);
        if (blank != std::string::npos) {
            hasRest = true;
            rest = ansi.substr(blank + 1);
        }
    }

    const std::string host = unixsys::HostPath(program);
    struct stat st;
    if (program.empty() || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw Error(errFileNotFound, u"File not found: " + FromAnsi(program));
    }

    std::string argument = unixsys::AnsiToHost(rest);
    std::vector<char*> argv{const_cast<char*>(host.c_str())};
    if (hasRest) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The window style travels in the environment, where a started program of
    // ours (or a test's fake game) can read it.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VELQOR_WINDOW_STYLE=", 20) != 0) environment.emplace_back(*e);
    environment.push_back("VELQOR_WINDOW_STYLE=" + std::to_string(windowStyle));
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid;
    int rc = posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0) {
        throw Error(rc == EACCES ? errPermissionDenied : errFileNotFound,
                    u"Cannot start " + FromAnsi(program) + u": " + unixsys::Utf16(std::strerror(rc)));
    }
}

}  // namespace sys
