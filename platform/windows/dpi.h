// Twips to pixels at a window's DPI.
#pragma once

#include "win.h"

namespace winsys {

// The dots per inch that the window is drawn at: its monitor's where the
// system can tell (Windows 10), otherwise the system's.
int WindowDpi(HWND window);

// 1440 twips to the inch.
inline int TwipsToPixels(int twips, int dpi) { return MulDiv(twips, dpi, 1440); }

}  // namespace winsys
