// sys::ProgramPath and ProgramFolder on /proc/self/exe: the running program's file and folder.
#include <unistd.h>

#include <climits>

#include "platform.h"
#include "unix.h"

namespace unixsys {

namespace {
std::string ExecutablePath() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

}  // namespace unixsys

namespace sys {

std::u16string ProgramPath() { return unixsys::WindowsPath(unixsys::ExecutablePath()); }

std::u16string ProgramFolder() {
    std::u16string path = ProgramPath();
    std::size_t slash = path.rfind(u'\\');
    // "c:\velqor.exe" lies in "c:", without the closing backslash.
    return slash == std::u16string::npos ? path : path.substr(0, slash);
}

}  // namespace sys
