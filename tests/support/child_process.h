// Child processes for the Linux tests: a program started with its own
// environment, its output and error output read to the end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

struct Outcome {
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it
    std::string out, err;
};

class ChildProcess {
public:
    // How the child's standard error is kept: apart, or in the output with
    // its lines in the order they were written.
    enum class Errors { apart, withOutput };

    // Starts argv[0] (found on PATH). Each `env` entry "NAME=value" sets a
    // variable, "NAME" alone removes it; of two entries for one name the later wins.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                 Errors errors = Errors::apart);
    // A child still running is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Kill();
    // Reads the output to its end and waits for the child.
    Outcome Wait();
    // What the child has written to its output so far, without blocking.
    const std::string& OutputSoFar();

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    Outcome outcome_;
    void Read(bool block);
};

inline Outcome Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                   ChildProcess::Errors errors = ChildProcess::Errors::apart) {
    return ChildProcess(argv, env, errors).Wait();
}

}  // namespace testsupport
