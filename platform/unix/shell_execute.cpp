// sys::ShellExecuteA on xdg-open: the file goes to xdg-open, which finds the user's program for
// it. The window never waits for that program. When xdg-open is missing or
// finds nothing to open the file with, the user is told, as Windows' shell
// tells of a file it cannot open: a message box, and a line on standard error.
#include <FL/Fl.H>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
constexpr int notStarted = 127;               // xdg-open could not be started

bool IsOpen(const char* operation) {
    return !operation || !*operation || strcasecmp(operation, "open") == 0;
}

// The file being opened, and the pipe on which its watcher reports the end of
// xdg-open.
struct Opening {
    int fd;
    std::string file;
};

// xdg-open's exit statuses, as its manual gives them, in a player's words.
std::string Why(int status) {
    if (status == notStarted) return "xdg-open, the desktop's opener (Debian package xdg-utils), is not installed.";
    if (status == 1) return "xdg-open could not read it (its status 1).";
    if (status == 2) return "xdg-open found no such file (its status 2).";
    if (status == 3) return "xdg-open found no program for it: no web browser or desktop is set up.";
    if (status == 4) {
        // Chromium, the usual browser on a bare machine, refuses root.
        return std::string("the program that xdg-open started for it failed (xdg-open's status 4).") +
               (geteuid() == 0 ? " Velqor runs as root here, and web browsers such as Chromium do not run as root: "
                                 "open the address as another user."
                               : "");
    }
    if (status < 0) return "xdg-open was ended by signal " + std::to_string(-status) + ".";
    return "xdg-open ended with status " + std::to_string(status) + ".";
}

void OnOpenerEnded(int fd, void* data) {
    auto* opening = static_cast<Opening*>(data);
    int status = 0;
    const bool heard = read(fd, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
    Fl::remove_fd(fd);
    close(fd);
    const std::string file = opening->file;
    delete opening;
    if (!heard || status == 0) return;
    const std::string text = "Cannot open " + file + ": " + Why(status);
    std::fprintf(stderr, "velqor: %s\n", text.c_str());
    MsgBox(unixsys::Utf16(text), 0, u"velqor");
}

// The watcher: a process of its own that starts xdg-open, waits for it and
// writes its exit status to `report`. It keeps no other descriptor of the
// program open, so the program's windows go when the program ends, even while
// a browser started from here runs on.
[[noreturn]] void Watch(const std::string& target, int report) {
    if (report != 3) {
        dup2(report, 3);
        report = 3;
    }
    fcntl(report, F_SETFD, FD_CLOEXEC);
    for (int fd = 4; fd < 1024; ++fd) close(fd);
    pid_t opener = fork();
    int status = notStarted;
    if (opener == 0) {
        execlp("xdg-open", "xdg-open", target.c_str(), static_cast<char*>(nullptr));
        _exit(notStarted);
    }
    if (opener > 0) {
        int raw = 0;
        while (waitpid(opener, &raw, 0) < 0 && errno == EINTR) {
        }
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    }
    ssize_t written = write(report, &status, sizeof status);
    _exit(written == static_cast<ssize_t>(sizeof status) ? 0 : 1);
}
}  // namespace

std::intptr_t ShellExecuteA(Hwnd, const char* operation, const char* file, const char*, const char*, int) {
    if (!file || !*file) return fileNotFound;
    if (!IsOpen(operation)) return noAssociation;
    std::string target = unixsys::AnsiToHost(file);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return outOfResources;
    // Two forks: the middle child ends at once and is reaped here, so the
    // watcher belongs to init and no zombie stays behind.
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return outOfResources;
    }
    if (child == 0) {
        pid_t watcher = fork();
        if (watcher == 0) Watch(target, report[1]);
        _exit(watcher < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The answer comes later, through the event loop.
    Fl::add_fd(report[0], FL_READ, OnOpenerEnded, new Opening{report[0], target});
    return done;
}

}  // namespace sys
