// The X display, opened only when a window is about to appear.
#pragma once

namespace unixsys {

// Opens the display when it is not open yet; false when there is none.
bool TryOpenDisplay();

// Opens the display or ends the program, saying how to run it without one.
void RequireDisplay();

}  // namespace unixsys
