/*
 * Polls the top-level windows of one process until a visible dialog turns up, copies its caption
 * and message, runs the caller's check and posts the closing command. It has to run beside the
 * thread that the dialog blocks.
 */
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
    for (int i = 0; i < 200 && !seen.found; ++i) {
        Sleep(50);
        Search search{processId, nullptr};
        EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.found) continue;
        Sleep(200);  // let it finish its start-up
        seen.found = true;
        seen.box = search.found;
        char text[512] = "";
        GetWindowTextA(search.found, text, sizeof text);
        seen.caption = text;
        text[0] = '\0';
        GetDlgItemTextA(search.found, 0xFFFF, text, sizeof text);  // a message box's message
        seen.text = text;
        if (check) check(seen, data);
        // Posted, not sent, so this thread does not wait while the dialog closes.
        PostMessageA(search.found, WM_COMMAND, command, 0);
    }
    return seen;
}

}  // namespace dialogs
