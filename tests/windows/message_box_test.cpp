// The message box: captioned "velqor" when no title is given, modal, and
// returning when it is closed. A second thread reads and closes it.
#include "win.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Seen {
    HWND other = nullptr;  // another window of the program
    bool found = false;
    std::string caption;
    std::string text;
    bool ownerDisabled = false;
};

// Reads the first visible dialog window (the box) and presses its OK.
BOOL CALLBACK ReadAndClose(HWND box, LPARAM data) {
    char name[32] = "";
    GetClassNameA(box, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(box)) return TRUE;
    auto* seen = reinterpret_cast<Seen*>(data);
    char text[256] = "";
    GetWindowTextA(box, text, sizeof text);
    seen->caption = text;
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // the box's message
    seen->text = text;
    seen->found = true;
    seen->ownerDisabled = !IsWindowEnabled(seen->other);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return FALSE;
}

// Waits for the box of the thread, reads it and closes it.
Seen CloseBox(DWORD threadId, HWND other) {
    Seen seen;
    seen.other = other;
    for (int i = 0; i < 200 && !seen.found; ++i) {
        Sleep(50);
        EnumThreadWindows(threadId, &ReadAndClose, reinterpret_cast<LPARAM>(&seen));
    }
    return seen;
}

TEST(MsgBox, CaptionedVelqorAndModalToTheProgram) {
    // A window of the program, which the box must disable while it is open.
    HWND window = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    Seen seen;
    std::thread closer([&] { seen = CloseBox(GetWindowThreadProcessId(window, nullptr), window); });
    sys::MsgBox(u"Well Done!");
    closer.join();
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, "velqor");
    EXPECT_EQ(seen.text, "Well Done!");
    EXPECT_TRUE(seen.ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(window));  // and enabled again afterwards
    DestroyWindow(window);
}

}  // namespace
