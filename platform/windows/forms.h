// Between the windows and the message loop.
#pragma once

#include "win.h"

namespace winsys {

// Counts the loaded windows: the message loop runs while there are any.
void FormLoaded();
void FormUnloaded();

// True for a top-level window of the program's window class.
bool IsForm(HWND window);

}  // namespace winsys
