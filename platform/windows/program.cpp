// sys::ProgramPath, ProgramFolder on GetModuleFileNameA: the running executable's path and folder.
#include "win.h"

namespace sys {

std::u16string ProgramPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return FromAnsi(path);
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
