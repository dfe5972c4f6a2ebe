// The stand-in imports registry files with its own tool.
#include "platform.h"
#include "unix.h"

namespace sys {

std::u16string UndoHint(const std::u16string& file) {
    // In single quotes for the shell, so that the line can be pasted as it is.
    std::u16string quoted = u"'";
    for (char16_t c : unixsys::Utf16(unixsys::HostPath(ToAnsi(file)))) quoted += c == u'\'' ? u"'\\''" : std::u16string(1, c);
    return u"To put it back, run: velqor-reg import " + quoted + u"'";
}

}  // namespace sys
