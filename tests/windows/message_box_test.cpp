// The message box: captioned "velqor" when no title is given, modal to the
// whole program, returning when it is closed. A second thread reads and
// closes it.
#include "dialogs.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(MsgBox, CaptionedVelqorAndModalToTheProgram) {
    // Another window of the program, which the box must disable while it is open.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(other, SW_SHOW);
    bool otherDisabled = false;
    dialogs::Seen seen;
    std::thread closer([&] {
        struct Data {
            HWND other;
            bool* disabled;
        } data{other, &otherDisabled};
        seen = dialogs::WaitAndClose(
            GetCurrentProcessId(), IDOK,
            [](const dialogs::Seen&, void* d) {
                auto* data = static_cast<Data*>(d);
                *data->disabled = !IsWindowEnabled(data->other);
            },
            &data);
    });
    sys::MsgBox(u"Well Done!");
    closer.join();
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, "velqor");
    EXPECT_EQ(seen.text, "Well Done!");
    EXPECT_TRUE(otherDisabled);
    EXPECT_TRUE(IsWindowEnabled(other));  // and enabled again afterwards
    DestroyWindow(other);
}

}  // namespace
