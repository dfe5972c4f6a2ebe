// The report of unhandled errors: the message, then the end of the program.
#include <exception>

#include "win.h"

namespace sys {

void ReportUnhandledError(const std::u16string& message) {
    MessageBoxA(nullptr, ToAnsi(message).c_str(), "velqor", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(1);
}

}  // namespace sys

namespace winsys {

void ReportCurrentException() {
    try {
        throw;
    } catch (const sys::Error& error) {
        sys::ReportUnhandledError(error.Message());
    } catch (const std::exception& error) {
        sys::ReportUnhandledError(sys::FromAnsi(error.what()));
    } catch (...) {
        sys::ReportUnhandledError(u"Unexpected error");
    }
}

}  // namespace winsys
