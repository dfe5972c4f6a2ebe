// The folder picker: the shell's folder-browse dialog, opened at a start folder
// with the selected path in its status line.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

namespace Module2 {

// The start folder and one NUL, for the callback. Kept between calls.
extern std::u16string browseStartPath;

// The chosen folder's path exactly as the shell gives it, or the empty text
// when the user cancels.
std::u16string BrowseForFolder(sys::Form& owner, const std::u16string& title, const std::u16string& startFolder);

// Selects the start folder when the dialog is ready, and shows the selected
// folder's path in the status line. Ignores every error; returns 0.
std::int32_t BrowseCallbackProc(sys::Hwnd dialogWindow, std::uint32_t message, std::intptr_t lParam,
                                 std::intptr_t lpData);

}  // namespace Module2
