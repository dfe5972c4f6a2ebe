// The catch-all behind both entry points and both click dispatchers.
#pragma once

namespace sys {

// For an exception that escaped Main or an event: shows its message through
// ReportUnhandledError, which ends the program. Call it inside a catch block.
[[noreturn]] void ReportCurrentException();

}  // namespace sys
