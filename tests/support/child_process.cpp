/*
 * Runs a program as a child process and collects what it writes through pipes. The constructor
 * prepares the environment and arguments, forks and keeps the pipes' read ends; Read moves their
 * data into outcome_, and Wait reads to the end before it collects the exit status. That order
 * matters, because a child blocked on a full pipe would not exit. A negative descriptor marks a
 * closed stream, and pid_ is set to -1 once the child is reaped, so that its number is not
 * signalled again.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }
}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, Errors errors) {
    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& change : env) replaced = replaced || NameOf(change) == NameOf(*e);
        if (!replaced) entries.push_back(*e);
    }
    for (std::size_t i = 0; i < env.size(); ++i) {
        // The last entry for a name wins: A=1 followed by A=2 gives A=2. An entry without "=" adds
        // nothing, but it has already kept the inherited variable out, so a bare name unsets it.
        bool laterWins = false;
        for (std::size_t j = i + 1; j < env.size(); ++j) laterWins = laterWins || NameOf(env[j]) == NameOf(env[i]);
        if (!laterWins && env[i].find('=') != std::string::npos) entries.push_back(env[i]);
    }
    // These pointers refer into entries and argCopy, which must not change before the exec.
    std::vector<char*> envp, args;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& arg : argCopy) args.push_back(arg.data());
    args.push_back(nullptr);

    int out[2], err[2] = {-1, -1};
    // Close-on-exec drops the pipe's own descriptors in the new program; the copies made by dup2
    // do not inherit the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (errors == Errors::apart && pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(out[1], 1);
        dup2(errors == Errors::apart ? err[1] : out[1], 2);
        execvpe(args[0], args.data(), envp.data());
        // _exit skips exit handlers and buffered output copied from the parent.
        _exit(127);
    }
    // While the parent held a write end, reading would not reach end of file.
    close(out[1]);
    out_ = out[0];
    if (errors == Errors::apart) {
        close(err[1]);
        err_ = err[0];
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        Kill();
        Wait();
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

void ChildProcess::Kill() {
    // The guard matters: kill with -1 would signal every process it may reach.
    if (pid_ > 0) kill(pid_, SIGKILL);
}

void ChildProcess::Read(bool block) {
    for (;;) {
        // poll ignores negative descriptors, so a closed stream needs no special case.
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (out_ < 0 && err_ < 0) return;
        int ready = poll(fds, 2, block ? -1 : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        int* fdOf[2] = {&out_, &err_};
        std::string* into[2] = {&outcome_.out, &outcome_.err};
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                *fdOf[i] = -1;
            }
        }
    }
}

const std::string& ChildProcess::OutputSoFar() {
    Read(false);
    return outcome_.out;
}

Outcome ChildProcess::Wait() {
    Read(true);
    if (pid_ > 0) {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (WIFEXITED(status)) outcome_.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) outcome_.signal = WTERMSIG(status);
    }
    return outcome_;
}

}  // namespace testsupport
