// The message box. Without a display its text goes to standard error.
#include <cstdio>

#include "platform.h"
#include "unix.h"

namespace sys {

void MsgBox(const std::u16string& text, int /*style*/, const std::u16string& title) {
    std::string caption = unixsys::Utf8(title.empty() ? u"velqor" : title);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), unixsys::Utf8(text).c_str());
}

}  // namespace sys
