// sys::StatusText on FormatMessageA: the system's own wording of a Win32 status code.
#include <string>

#include "win.h"

namespace sys {

std::u16string StatusText(std::int32_t status) {
    char* buffer = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(status), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        // Not snprintf: it would bring in mingw's whole printf.
        return FromAnsi("Error " + std::to_string(static_cast<long>(status)));
    }
    std::string text(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return FromAnsi(text);
}

}  // namespace sys
