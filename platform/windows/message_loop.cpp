// win.h's message loop on GetMessageW and IsDialogMessageW: runs while any window is loaded.
#include "forms.h"

namespace winsys {

namespace {
int loaded = 0;
}  // namespace

void FormLoaded() { ++loaded; }

void FormUnloaded() {
    // Wakes the loop, which then sees that no window is left.
    if (--loaded == 0) PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

int LoadedForms() { return loaded; }

void RunMessageLoop() {
    MSG message;
    while (loaded > 0 && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Shift+Tab, Space and Enter move between and press the controls.
        HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root && IsForm(root) && IsDialogMessageW(root, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace winsys
