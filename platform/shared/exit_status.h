// The status the program ends with when it ends by itself, for both entry points.
#pragma once

namespace sys {

// What SetExitStatus set last; 0 when nothing did.
int ExitStatus();

}  // namespace sys
