// The Linux program's entry point: Main first, then the windows' events until
// the last window has closed.
#include <exception>
#include <new>

#include "platform.h"
#include "unix.h"

int main(int argc, char** argv) {
    unixsys::SetArguments(argc, argv);
    try {
        Module1::Main();
    } catch (const sys::Error& error) {
        sys::ReportUnhandledError(error.Message());
    } catch (const std::bad_alloc&) {
        sys::ReportUnhandledError(u"Out of memory");
    }
    unixsys::RunEventLoop();
    return unixsys::ExitStatus();
}
