// The status the program ends with when it ends by itself.
#include "platform.h"
#include "unix.h"

namespace {
int exitStatus = 0;
}  // namespace

namespace sys {
void SetExitStatus(int status) { exitStatus = status; }
}  // namespace sys

namespace unixsys {
int ExitStatus() { return exitStatus; }
}  // namespace unixsys
