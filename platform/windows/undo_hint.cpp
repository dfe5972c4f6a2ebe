// Windows' registry editor imports a registry file that is opened; under Wine
// the player runs Wine's own.
#include "win.h"

namespace sys {

std::u16string UndoHint(const std::u16string& file) {
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
        return u"To put it back, open that file: the registry editor imports it.";
    }
    // In single quotes for the Linux shell, so that the line can be pasted as it is.
    std::u16string quoted = u"'";
    for (char16_t c : file) quoted += c == u'\'' ? u"'\\''" : std::u16string(1, c);
    return u"To put it back, run: wine regedit " + quoted + u"'";
}

}  // namespace sys
