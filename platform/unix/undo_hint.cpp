// The stand-in imports registry files with its own tool. The line names the
// tool by its path and the system root it acts on, so that it works pasted
// into any terminal: velqor-reg is rarely on PATH, and a new terminal has no
// VELQOR_SYSTEM_ROOT, where the tool would import into another root.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform.h"
#include "unix.h"

namespace sys {

namespace {

bool IsProgram(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// velqor-reg beside the running program, else the first on PATH; the bare
// name when there is none.
std::string RegistryTool() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string beside(self, static_cast<std::size_t>(n));
        beside = beside.substr(0, beside.rfind('/') + 1) + "velqor-reg";
        if (IsProgram(beside)) return beside;
    }
    const char* path = std::getenv("PATH");
    for (std::string folders = path ? path : ""; !folders.empty();) {
        const std::size_t colon = folders.find(':');
        const std::string folder = folders.substr(0, colon);
        folders = colon == std::string::npos ? std::string() : folders.substr(colon + 1);
        if (!folder.empty() && folder[0] == '/' && IsProgram(folder + "/velqor-reg")) return folder + "/velqor-reg";
    }
    return "velqor-reg";
}

std::string Absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// In single quotes for the shell.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::u16string UndoHint(const std::u16string& file) {
    const std::string tool = RegistryTool();
    const std::string command = "VELQOR_SYSTEM_ROOT=" + Quoted(Absolute(unixsys::SystemRoot())) + " " +
                                (tool.find('/') == std::string::npos ? tool : Quoted(tool)) + " import " +
                                Quoted(Absolute(unixsys::HostPath(ToAnsi(file))));
    // The command on a line of its own, set in: the message box breaks no
    // such line.
    return u"To put it back, run in a terminal:\n  " + unixsys::Utf16(command);
}

}  // namespace sys
