// sys::ReportUnhandledError on the stand-in: the message box, then the end of the program.
#include <cstdlib>

#include "platform.h"

namespace sys {

void ReportUnhandledError(const std::u16string& message) {
    MsgBox(message);
    std::exit(1);
}

}  // namespace sys
