/*
 * Starts a child in a given root, keeps its output and folds exit code and signal into one number.
 */
#include "tool_process.h"

std::string ToolPath() { return REGISTRY_TOOL; }

ToolProcess::ToolProcess(const std::string& root, const std::vector<std::string>& argv)
    : child_(argv, {"VELQOR_SYSTEM_ROOT=" + root, "REGISTRY_TOOL=" + ToolPath()}) {}

int ToolProcess::Wait() {
    const testsupport::Outcome outcome = child_.Wait();
    output_ = outcome.out;
    // A child killed by signal 9 gives -9; one that exits with 1 gives 1.
    return outcome.signal ? -outcome.signal : outcome.exitCode;
}

int RunTool(const std::string& root, const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv = {ToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolProcess tool(root, argv);
    int code = tool.Wait();
    if (output) *output = tool.Output();
    return code;
}
