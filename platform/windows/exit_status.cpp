// The status the program ends with when it ends by itself.
#include "win.h"

namespace {
int exitStatus = 0;
}  // namespace

namespace sys {
void SetExitStatus(int status) { exitStatus = status; }
}  // namespace sys

namespace winsys {
int ExitStatus() { return exitStatus; }
}  // namespace winsys
