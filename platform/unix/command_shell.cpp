// ExpandEnvironment and ShellReadsEveryPercent on the stand-in. The expansion
// reads as Wine's ExpandEnvironmentStrings does: a name that no variable has
// is kept with both its percent signs, and the text goes on after them.
// velqor-open, the stand-in's shell, reads a percent sign as Windows' shell.
#include <strings.h>

#include "platform.h"
#include "unix.h"

extern char** environ;

namespace sys {

std::u16string ExpandEnvironment(const std::u16string& text) {
    std::u16string result;
    std::size_t from = 0;
    for (std::size_t open; (open = text.find(u'%', from)) != std::u16string::npos;) {
        const std::size_t close = text.find(u'%', open + 1);
        if (close == std::u16string::npos) break;
        const std::string name = unixsys::Utf8(text.substr(open + 1, close - open - 1));
        const char* value = nullptr;
        for (char** e = environ; !name.empty() && *e && !value; ++e) {
            if (strncasecmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=') value = *e + name.size() + 1;
        }
        result += text.substr(from, open - from);
        result += value ? unixsys::Utf16(value) : text.substr(open, close - open + 1);
        from = close + 1;
    }
    return result + text.substr(from);
}

bool ShellReadsEveryPercent() { return false; }

}  // namespace sys
