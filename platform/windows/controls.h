// The child windows that stand for the controls of a window description.
#pragma once

#include "win.h"

namespace winsys {

// Creates the control as a child of the window, at its place in pixels: the
// layout's twips plus the container's offset (twips), at the DPI. Hidden
// until the window shows.
HWND CreateControl(HWND parent, const sys::ControlLayout& control, POINT containerTwips, int dpi, int id);

// Buttons and text boxes take the focus; frames and labels do not.
bool TakesFocus(sys::ControlKind kind);

// A colour of the description as the system's: 0x00BBGGRR as it is, or
// 0x80000000 + index as that system colour; colorDefault as the system
// colour given.
COLORREF SystemColor(std::uint32_t color, int defaultIndex);

// The font of a description; without a face, the default font of windows'
// controls (MS Shell Dlg 2 at the default size). The caller deletes it.
HFONT CreateControlFont(const sys::Font& font, int dpi);

}  // namespace winsys
