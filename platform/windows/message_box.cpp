// sys::MsgBox on MessageBoxA: modal to the whole program.
#include "win.h"

namespace sys {

void MsgBox(const std::u16string& text, int style, const std::u16string& title) {
    // Windows captions a box without a title "Error": pass the program's.
    std::string caption = title.empty() ? std::string("velqor") : ToAnsi(title);
    // Without an owner the box disables every window of the program; the one
    // that was active gets the keyboard back when the box closes.
    HWND active = GetActiveWindow();
    MessageBoxA(nullptr, ToAnsi(text).c_str(), caption.c_str(), static_cast<UINT>(style) | MB_TASKMODAL);
    if (active && IsWindow(active)) SetActiveWindow(active);
}

}  // namespace sys
