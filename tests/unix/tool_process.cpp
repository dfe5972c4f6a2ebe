#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

std::string ToolPath() { return REGISTRY_TOOL; }

ToolProcess::ToolProcess(const std::string& root, const std::vector<std::string>& argv) {
    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "VELQOR_SYSTEM_ROOT=", 19) && std::strncmp(*e, "REGISTRY_TOOL=", 14)) env.push_back(*e);
    }
    env.push_back("VELQOR_SYSTEM_ROOT=" + root);
    env.push_back("REGISTRY_TOOL=" + ToolPath());
    std::vector<char*> envp, args;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) std::abort();
    pid_ = fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        dup2(pipeFds[1], 1);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    out_ = pipeFds[0];
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0) {
        Kill();
        Wait();
    }
    if (out_ >= 0) close(out_);
}

void ToolProcess::Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
}

void ToolProcess::Read(bool block) {
    char buffer[4096];
    for (;;) {
        pollfd p = {out_, POLLIN, 0};
        if (!block && poll(&p, 1, 0) <= 0) return;
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) return;
        output_.append(buffer, static_cast<std::size_t>(n));
    }
}

const std::string& ToolProcess::OutputSoFar() {
    Read(false);
    return output_;
}

int ToolProcess::Wait() {
    Read(true);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

int RunTool(const std::string& root, const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv = {ToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolProcess tool(root, argv);
    int code = tool.Wait();
    if (output) *output = tool.Output();
    return code;
}
