// The entry point on Linux's main(): Main first, then the windows' events until
// the last window has closed.
#include "shared/exit_status.h"
#include "shared/report_exception.h"
#include "platform.h"
#include "unix.h"

int main(int argc, char** argv) {
    unixsys::SetArguments(argc, argv);
    try {
        Module1::Main();
    } catch (...) {
        sys::ReportCurrentException();
    }
    unixsys::RunEventLoop();
    return sys::ExitStatus();
}
