// sys::ReportUnhandledError on MessageBoxA: the message, then the end of the program.
#include "win.h"

namespace sys {

void ReportUnhandledError(const std::u16string& message) {
    MessageBoxA(nullptr, ToAnsi(message).c_str(), "velqor", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(1);
}

}  // namespace sys
