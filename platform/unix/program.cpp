// The running program: its command line, folder and file.
#include <unistd.h>

#include <climits>

#include "platform.h"
#include "unix.h"

namespace unixsys {

namespace {
std::string arguments;

std::string ExecutablePath() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

// A Windows program receives one command-line text; typed in a terminal with
// several arguments, they are joined by blanks.
void SetArguments(int argc, char** argv) {
    arguments.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arguments += ' ';
        arguments += argv[i];
    }
}

}  // namespace unixsys

namespace sys {

std::u16string CommandLineText() { return FromAnsi(unixsys::HostToAnsi(unixsys::arguments)); }

std::u16string ProgramPath() { return unixsys::WindowsPath(unixsys::ExecutablePath()); }

std::u16string ProgramFolder() {
    std::u16string path = ProgramPath();
    std::size_t slash = path.rfind(u'\\');
    // "c:\velqor.exe" lies in "c:", without the closing backslash.
    return slash == std::u16string::npos ? path : path.substr(0, slash);
}

}  // namespace sys
