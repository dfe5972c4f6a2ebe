// sys::SetExitStatus and ExitStatus: a plain word, read by the entry point when Main and the events are done.
#include "shared/exit_status.h"

#include "platform.h"

namespace sys {

namespace {
int exitStatus = 0;
}  // namespace

void SetExitStatus(int status) { exitStatus = status; }
int ExitStatus() { return exitStatus; }

}  // namespace sys
