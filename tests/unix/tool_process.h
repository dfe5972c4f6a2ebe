// Child processes for the registry tests: registry_tool (or a shell script)
// run in a given system root, with its standard output captured.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ToolProcess {
public:
    // Starts argv[0] (found on PATH) with VELQOR_SYSTEM_ROOT set to `root`
    // and REGISTRY_TOOL to the tool's path.
    ToolProcess(const std::string& root, const std::vector<std::string>& argv);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    void Kill();
    // Reads the output to its end and waits; the exit code, or -signal.
    int Wait();
    const std::string& Output() const { return output_; }
    // Reads what the child has printed so far, without blocking.
    const std::string& OutputSoFar();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
    void Read(bool block);
};

// Runs registry_tool with `args` in `root` to its end; the exit code.
int RunTool(const std::string& root, const std::vector<std::string>& args, std::string* output = nullptr);

// The path of registry_tool.
std::string ToolPath();
