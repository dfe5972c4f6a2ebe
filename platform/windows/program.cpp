// sys::ProgramPath, ProgramFolder on GetModuleFileNameW: the running
// executable's path and folder, whatever characters they hold (the ANSI form
// would turn those outside the code page into "?").
#include "win.h"

namespace sys {

std::u16string ProgramPath() {
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(path.data()), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: try a larger buffer
    }
}

std::u16string ProgramFolder() {
    std::u16string path = ProgramPath();
    std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

}  // namespace sys

namespace winsys {
HINSTANCE Instance() { return GetModuleHandleA(nullptr); }
}  // namespace winsys
