// The registry tests' child processes: velqor-reg (or a shell script) run in a
// given system root, its standard output kept.
#pragma once

#include <string>
#include <vector>

#include "support/child_process.h"

class ToolProcess {
public:
    // Starts argv[0] (found on PATH) with VELQOR_SYSTEM_ROOT set to `root`
    // and REGISTRY_TOOL to the tool's path.
    ToolProcess(const std::string& root, const std::vector<std::string>& argv);

    void Kill() { child_.Kill(); }
    // Reads the output to its end and waits; the exit code, or -signal.
    int Wait();
    const std::string& Output() const { return output_; }
    // Reads what the child has printed so far, without blocking.
    const std::string& OutputSoFar() { return child_.OutputSoFar(); }

private:
    testsupport::ChildProcess child_;
    std::string output_;
};

// Runs velqor-reg with `args` in `root` to its end; the exit code.
int RunTool(const std::string& root, const std::vector<std::string>& args, std::string* output = nullptr);

// The path of velqor-reg.
std::string ToolPath();
