#include "dialogs.h"

namespace dialogs {

namespace {

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    // #32770 is the system's window class for dialogs. TRUE goes on to the next window, FALSE ends
    // the walk.
    if (process != search->processId || lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

Seen WaitAndClose(DWORD processId, WPARAM command, void (*check)(const Seen&, void*), void* data) {
    Seen seen;
    // Up to a minute: an emulated 32-bit program on a busy machine takes
    // seconds to show its first window; a box that is there ends the wait.
    for (int i = 0; i < 1200 && !seen.found; ++i) {
        Sleep(50);
        Search search{processId, nullptr};
        EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.found) continue;
        // Its start-up is over once its thread answers a message from its
        // own loop: a message sent now waits behind everything before it.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(search.found, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
        seen.found = true;
        seen.box = search.found;
        char text[512] = "";
        GetWindowTextA(search.found, text, sizeof text);
        seen.caption = text;
        text[0] = '\0';
        GetDlgItemTextA(search.found, 0xFFFF, text, sizeof text);  // a message box's message
        seen.text = text;
        if (check) check(seen, data);
        PostMessageA(search.found, WM_COMMAND, command, 0);
    }
    return seen;
}

}  // namespace dialogs
