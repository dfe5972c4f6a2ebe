// The report of whatever escapes Main or an event, written once for both
// platforms on sys:: calls alone.
#include "shared/report_exception.h"

#include <exception>
#include <new>

#include "platform.h"

namespace sys {

void ReportCurrentException() {
    try {
        throw;
    } catch (const Error& error) {
        ReportUnhandledError(error.Message());
    } catch (const std::bad_alloc&) {
        ReportUnhandledError(u"Out of memory");
    } catch (const std::exception& error) {
        ReportUnhandledError(FromAnsi(error.what()));
    } catch (...) {
        ReportUnhandledError(u"Unexpected error");
    }
}

}  // namespace sys
