// Finding and closing the system's dialogs (message boxes, the folder
// picker) from a second thread or process, as a user would.
#pragma once

#include "win.h"

#include <string>

namespace dialogs {

struct Seen {
    bool found = false;
    HWND box = nullptr;
    std::string caption;
    std::string text;  // a message box's message
};

// Waits up to 60 s for a visible dialog window of the process, then reads it
// and sends it the command (IDOK, IDCANCEL). Before sending, calls `check`
// with what was seen, while the dialog is still open.
Seen WaitAndClose(DWORD processId, WPARAM command, void (*check)(const Seen&, void*) = nullptr,
                  void* data = nullptr);

}  // namespace dialogs
