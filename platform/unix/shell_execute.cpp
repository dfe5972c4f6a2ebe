// sys::ShellExecuteA on xdg-open: the file goes to xdg-open, which finds the user's program for
// it. The window never waits for that program and never sees its failure.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <string>

#include "platform.h"
#include "unix.h"

namespace sys {

namespace {
constexpr std::intptr_t done = 42;            // above 32: handed over
constexpr std::intptr_t fileNotFound = 2;     // ERROR_FILE_NOT_FOUND
constexpr std::intptr_t outOfResources = 0;   // the system ran out of resources
constexpr std::intptr_t noAssociation = 31;   // SE_ERR_NOASSOC

bool IsOpen(const char* operation) {
    return !operation || !*operation || strcasecmp(operation, "open") == 0;
}
}  // namespace

std::intptr_t ShellExecuteA(Hwnd, const char* operation, const char* file, const char*, const char*, int) {
    if (!file || !*file) return fileNotFound;
    if (!IsOpen(operation)) return noAssociation;
    std::string target = unixsys::AnsiToHost(file);

    // Two forks: the middle child ends at once and is reaped here, so the
    // opener belongs to init and no zombie stays behind.
    pid_t child = fork();
    if (child < 0) return outOfResources;
    if (child == 0) {
        pid_t opener = fork();
        if (opener == 0) {
            execlp("xdg-open", "xdg-open", target.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(opener < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return done;
}

}  // namespace sys
