// Windows built from a window description: loading, places in twips, focus
// and tab order, clicks, the message loop, the background picture.
#include "win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls.h"
#include "dpi.h"
#include "ui/Form1.h"
#include "ui/Form2.h"

namespace {

// A window that records its events instead of handling them.
class Probe : public sys::Form {
public:
    explicit Probe(const sys::FormLayout& layout) : sys::Form(layout) {}
    // Counted, so that a test can tell a fresh load from a window that merely stayed open.
    void Load() override { ++loads; }
    void Click(std::string_view control) override { clicks.emplace_back(control); }
    HWND Window() { return reinterpret_cast<HWND>(Handle()); }

    int loads = 0;
    std::vector<std::string> clicks;
};

// Handles what is queued and returns once the queue is empty. It does no dialog key handling, so a
// Tab sent through it would not move the focus; the keyboard test uses winsys::RunMessageLoop for
// that.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::u16string TextOf(HWND window) {
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return winsys::FromWide(text);
}

// The child window that shows the text.
HWND ChildWithText(HWND parent, const std::u16string& text) {
    // Walks direct children only and takes the first match, so a control must show a text of its
    // own to be found. Controls that lie in a frame are looked up here too, as children of the
    // window itself.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (TextOf(child) == text) return child;
    }
    return nullptr;
}

// The child's rectangle in the parent's client coordinates.
RECT PlaceOf(HWND parent, HWND child) {
    RECT place;
    GetWindowRect(child, &place);
    // From null means from screen coordinates; the 2 converts both corners of the rectangle.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

TEST(Form, LoadsOnFirstUseUnshownAndAnewAfterClosing) {
    Probe form(Form1Layout());
    EXPECT_FALSE(form.Loaded());
    // Reading a control's text is the first use: it loads the window but must not show it.
    EXPECT_EQ(form.Text("pathut"), u"c:\\unrealtournament");
    EXPECT_TRUE(form.Loaded());
    EXPECT_EQ(form.loads, 1);
    EXPECT_FALSE(IsWindowVisible(form.Window()));

    form.Show();
    form.Show();  // an open window is only brought to the front
    EXPECT_TRUE(IsWindowVisible(form.Window()));
    EXPECT_EQ(form.loads, 1);
    form.SetText("pathut", u"d:\\games\\ut \u00e9");
    EXPECT_EQ(form.Text("pathut"), u"d:\\games\\ut \u00e9");

    // Sent, not posted, so the window is closed before the next line looks at it.
    SendMessageW(form.Window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(winsys::LoadedForms(), 0);

    form.Show();
    EXPECT_EQ(form.loads, 2);
    EXPECT_EQ(form.Text("pathut"), u"c:\\unrealtournament");  // the description's text again
}

TEST(Form, PlacesInTwipsAtTheWindowsDpi) {
    Probe form(Form1Layout());
    HWND window = form.Window();
    int dpi = winsys::WindowDpi(window);
    // A twip is 1/1440 inch. At 96 dpi the width of 4680 twips is 4680 * 96 / 1440 = 312 pixels.
    auto pixels = [dpi](int twips) { return MulDiv(twips, dpi, 1440); };

    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, pixels(4680));
    EXPECT_EQ(client.bottom, pixels(3345));

    // pathut lies in Frame1, whose corner is at (0, 120).
    RECT box = PlaceOf(window, ChildWithText(window, u"c:\\unrealtournament"));
    EXPECT_EQ(box.left, pixels(120));
    // The frame's top plus the box's own top: 360 twips, or 24 pixels at 96 dpi.
    EXPECT_EQ(box.top, pixels(120 + 240));
    EXPECT_EQ(box.right - box.left, pixels(3735));
    EXPECT_EQ(box.bottom - box.top, pixels(375));

    RECT make = PlaceOf(window, ChildWithText(window, u"!!! Patch !!!"));
    EXPECT_EQ(make.left, pixels(3240));
    EXPECT_EQ(make.top, pixels(2880));
}

TEST(Form, FocusStartsOnMakeAndTabFollowsTheTabIndex) {
    Probe form(Form1Layout());
    // The two buttons get different texts because the walk below tells controls apart by text
    // alone.
    form.SetText("pathutgo", u"go1");
    form.SetText("pathut2k3go", u"go2");
    form.Show();
    Pump();
    HWND window = form.Window();
    HWND make = ChildWithText(window, u"!!! Patch !!!");
    ASSERT_EQ(GetFocus(), make);

    // The dialog manager's own walk, as the Tab key takes it.
    std::vector<std::u16string> order;
    HWND at = make;
    // Five steps visit the other controls and the sixth must come back to make, which shows that
    // the order is a closed ring.
    for (int i = 0; i < 6; ++i) {
        at = GetNextDlgTabItem(window, at, FALSE);
        order.push_back(TextOf(at));
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"c:\\unrealtournament", u"c:\\ut2003", u"go1", u"go2", u"Info",
                                                   u"!!! Patch !!!"}));
}

TEST(Form, ButtonsAndLabelsReportClicks) {
    Probe form(Form1Layout());
    form.Show();
    HWND window = form.Window();
    SendMessageW(ChildWithText(window, u"!!! Patch !!!"), BM_CLICK, 0, 0);
    SendMessageW(ChildWithText(window, u"Info"), BM_CLICK, 0, 0);
    HWND label = ChildWithText(window, u"UNREAL://");
    // A press and a release inside the label make its click. The same pair on the text box below
    // must report nothing, so the expected list ends with the label.
    SendMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    HWND box = ChildWithText(window, u"c:\\ut2003");
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(form.clicks, (std::vector<std::string>{"make", "info", "statunreal"}));
}

// Keys through the program's message loop: Tab five times from make reaches
// info, Enter presses it; closing the last window ends the loop.
TEST(Form, MessageLoopTakesKeysAndEndsWithTheLastWindow) {
    Probe form(Form1Layout());
    form.Show();
    Pump();
    HWND window = form.Window();
    HWND make = ChildWithText(window, u"!!! Patch !!!");
    ASSERT_EQ(GetFocus(), make);
    // Everything is queued before the loop starts and is taken in this order. By the tab order,
    // the five Tabs go from make over the two text boxes and the two go buttons to info.
    for (int i = 0; i < 5; ++i) PostMessageW(make, WM_KEYDOWN, VK_TAB, 0);
    PostMessageW(make, WM_KEYDOWN, VK_RETURN, 0);
    // Queued behind the keys, so they are handled while the window is still there. Without it the
    // loop would have no reason to return.
    PostMessageW(window, WM_CLOSE, 0, 0);
    winsys::RunMessageLoop();
    EXPECT_EQ(form.clicks, (std::vector<std::string>{"info"}));
    EXPECT_FALSE(form.Loaded());
}

TEST(Form, BackgroundPictureShowsThroughTransparentLabels) {
    Probe form(Form2Layout());
    form.Show();
    HWND window = form.Window();
    // RDW_UPDATENOW paints before the call returns, so the pixels read below are already drawn.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    int dpi = winsys::WindowDpi(window);
    auto pixels = [dpi](int twips) { return MulDiv(twips, dpi, 1440); };

    HDC dc = GetDC(window);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Between the labels, and inside Label1 below its text.
    for (POINT twips : {POINT{60, 3000}, POINT{4400, 1950}}) {
        COLORREF seen = GetPixel(dc, pixels(twips.x), pixels(twips.y));
        // GetPixel gives CLR_INVALID for a point it cannot read. That value also differs from the
        // face colour, so without this check an unreadable point would pass as picture.
        EXPECT_NE(seen, CLR_INVALID);
        EXPECT_NE(seen, face) << twips.x << "," << twips.y;
    }
    ReleaseDC(window, dc);
}

TEST(Form, ColoursOfTheDescription) {
    // The bytes run blue, green, red from the top, so 0x00FF0000 is pure blue.
    EXPECT_EQ(winsys::SystemColor(0x00FF0000, COLOR_BTNTEXT), RGB(0, 0, 255));
    EXPECT_EQ(winsys::SystemColor(0x00C0C0C0, COLOR_BTNTEXT), RGB(192, 192, 192));
    // With the high bit set, the low part is an index of a system colour: 0x0A is 10,
    // COLOR_ACTIVEBORDER.
    EXPECT_EQ(winsys::SystemColor(0x8000000A, COLOR_BTNTEXT), GetSysColor(COLOR_ACTIVEBORDER));
    // The default colour has no value of its own and takes the system colour named by the second
    // argument.
    EXPECT_EQ(winsys::SystemColor(sys::colorDefault, COLOR_BTNTEXT), GetSysColor(COLOR_BTNTEXT));
}

}  // namespace
