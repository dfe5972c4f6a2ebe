// The pieces the windows are drawn with: label wrapping, colours, the icon
// and the picture as built into the program, labels clipped to their rectangle.
#include <gtest/gtest.h>

#include <vector>
// After GoogleTest: X11 defines None, a name that GoogleTest uses.
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "assets.h"
#include "gui_support.h"
#include "look.h"
#include "text_wrap.h"
#include "widgets.h"

namespace {

struct WrapCase {
    const char* text;
    int width;  // in characters: every character measures 1
    std::vector<std::string> lines;
};

const WrapCase wrapCases[] = {
    {"", 10, {""}},
    {"short", 10, {"short"}},
    {"one two three", 7, {"one two", "three"}},
    {"one two three", 6, {"one", "two", "three"}},
    {"averyveryverylongword and", 8, {"averyveryverylongword", "and"}},  // too wide: alone, clipped
    {"a  b", 10, {"a  b"}},                                              // blanks inside a line stay
    {" lead", 10, {" lead"}},
    {"line one\nline two", 20, {"line one", "line two"}},
    {"x\r\ny", 20, {"x", "y"}},
    {"ab cd", 5, {"ab cd"}},  // exactly the width fits
};

TEST(WrapAtBlanks, BreaksAtBlanksWithinTheWidth) {
    // Counts bytes, which equals characters for these ASCII texts, so the results depend on no
    // font. "one two" measures 7: it fits a width of 7, while at 6 each word gets its own line.
    // The blank at a break is dropped.
    auto measure = [](const std::string& piece) { return static_cast<int>(piece.size()); };
    for (const WrapCase& c : wrapCases) {
        EXPECT_EQ(unixsys::WrapAtBlanks(c.text, c.width, measure), c.lines) << '"' << c.text << "\" in " << c.width;
    }
}

struct MessageWrapCase {
    const char* what;
    const char* text;
    // The first is the width wished for, the second the limit up to which an unbreakable piece may
    // widen it.
    int width, maxWidth;  // in characters
    std::vector<std::string> lines;
    // The widest line that was made, not the width allowed: "a", an empty line and "b" in a width
    // of 5 give 1.
    int used;
};

// A message box breaks no path or command: it widens for one, up to the
// screen, and breaks one only when it is wider than that.
TEST(WrapMessage, BreaksNoPathOrCommand) {
    // The widened width holds for the whole message, not just for the line that needed it. In
    // "saved c:\a b c" the wish is 1, but "saved" needs 5, so "b c" with its 3 characters stays
    // together. In the case wider than the screen, the indented line measures 16 against a limit
    // of 10, so it is broken at 10: "  aaaa bbbb" would be 11, and "bbbb cccc" is 9.
    const MessageWrapCase cases[] = {
        {"a path with blanks", "What the patch replaced is saved in c:\\games\\Unreal Tournament\\system\\velqor-undo.reg.",
         40, 80, {"What the patch replaced is saved in", "c:\\games\\Unreal Tournament\\system\\velqor-undo.reg."}, 50},
        {"a command set in on a line of its own",
         "To put it back, run in a terminal:\n  VELQOR_SYSTEM_ROOT='/r' '/b/velqor-reg' import '/a b/u.reg'", 20, 100,
         {"To put it back, run in a terminal:", "  VELQOR_SYSTEM_ROOT='/r' '/b/velqor-reg' import '/a b/u.reg'"}, 61},
        {"a folder whose last name holds blanks", "left in c:\\games\\Unreal Tournament 2003; nothing else", 5, 80,
         {"left in", "c:\\games\\Unreal Tournament 2003;", "nothing else"}, 32},
        {"a path ends at a punctuation mark", "in c:\\ut2003. Nothing was", 3, 40, {"in", "c:\\ut2003.", "Nothing", "was"}, 10},
        {"a path ends at a word in small letters", "saved c:\\a b c", 1, 40, {"saved", "c:\\a", "b c"}, 5},
        {"quotes in prose", "run 'a b c d' now", 5, 20, {"run", "'a b c d'", "now"}, 9},
        {"a quote after =", "X='a b' c", 3, 20, {"X='a b'", "c"}, 7},
        {"the shell's quote inside quotes", "'/it'\\''s here/x' y", 3, 30, {"'/it'\\''s here/x'", "y"}, 17},
        {"an apostrophe opens nothing", "this user's own classes", 10, 40, {"this", "user's own", "classes"}, 10},
        {"a quote that never closes", "'tis a b", 4, 10, {"'tis", "a b"}, 4},
        {"prose alone keeps the width", "one two three", 7, 40, {"one two", "three"}, 7},
        {"wider than the screen: broken after all", "  aaaa bbbb cccc", 5, 10, {"  aaaa", "bbbb cccc"}, 9},
        {"empty lines stay", "a\n\nb", 5, 10, {"a", "", "b"}, 1},
    };
    auto measure = [](const std::string& piece) { return static_cast<int>(piece.size()); };
    for (const MessageWrapCase& c : cases) {
        // No line can measure -1, so a call that leaves the result unset fails the check.
        int used = -1;
        EXPECT_EQ(unixsys::WrapMessage(c.text, c.width, c.maxWidth, measure, used), c.lines) << c.what;
        EXPECT_EQ(used, c.used) << c.what;
    }
}

struct ColorCase {
    std::uint32_t color;
    unsigned char r, g, b;
};

// Red is in the lowest byte: 0x000080FF has FF = 255 red, 80 = 128 green and no blue. With the top
// bit set, the value is no colour itself but selects a system colour by its low bits.
TEST(Colors, BgrValuesAndSystemColours) {
    const ColorCase cases[] = {
        {0x00FF0000, 0, 0, 255},      // pure blue in 0x00BBGGRR
        {0x00C0C0C0, 192, 192, 192},  // light grey
        {0x000080FF, 255, 128, 0},
        {0x8000000A, 212, 208, 200},  // active border
        {0x8000000F, 212, 208, 200},  // button face
        {0x80000005, 255, 255, 255},  // window
        {0x80000012, 0, 0, 0},        // button text
    };
    for (const ColorCase& c : cases) {
        unsigned char r, g, b;
        // FL_RED is the fallback, and no case expects pure red, so a value wrongly taken for the
        // default shows up. The comparison is by channels because an Fl_Color can be either a
        // palette index or a packed RGB value.
        Fl::get_color(unixsys::ColorOf(c.color, FL_RED), r, g, b);
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << std::hex << c.color;
    }
    // Only the default value hands back the caller's own colour.
    EXPECT_EQ(unixsys::ColorOf(sys::colorDefault, FL_RED), FL_RED);
}

TEST(Fonts, TwipsAndPointsToPixels) {
    EXPECT_EQ(unixsys::FontSize(sys::Font{}), 11);
    // At 96 pixels and 72 points to the inch, 9.75 points are 9.75 * 96 / 72 = 13 pixels. The
    // weight of 700 selects the bold face below.
    EXPECT_EQ(unixsys::FontSize(sys::Font{"MS Sans Serif", 9.75, 700, 0}), 13);
    EXPECT_EQ(unixsys::FontOf(sys::Font{"MS Sans Serif", 9.75, 700, 0}), FL_HELVETICA_BOLD);
    EXPECT_EQ(unixsys::FontOf(sys::Font{}), FL_HELVETICA);
    EXPECT_EQ(unixsys::Pixels(4680), 312);
    EXPECT_EQ(unixsys::Pixels(3345), 223);
}

TEST(Assets, IconDecodesTo32By32WithItsTransparency) {
    unixsys::AssetBytes bytes = unixsys::EmbeddedAsset(sys::Asset::Icon);
    ASSERT_EQ(bytes.size, 2238u);
    const Fl_RGB_Image* icon = unixsys::IconImage();
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->w(), 32);
    ASSERT_EQ(icon->h(), 32);
    ASSERT_EQ(icon->d(), 4);
    // Four bytes a pixel with alpha last: (16, 16) is at 4 * (16 * 32 + 16) + 3 = 2115. The size
    // and depth asserted above keep this index valid.
    auto alpha = [&](int x, int y) {
        return reinterpret_cast<const unsigned char*>(icon->data()[0])[4 * (y * 32 + x) + 3];
    };
    EXPECT_EQ(alpha(0, 0), 0);    // a corner outside the disc
    EXPECT_EQ(alpha(16, 16), 255);
    // The first 100 of 2238 bytes cannot hold the image, and the decoder has to answer with null
    // rather than read on.
    EXPECT_EQ(unixsys::DecodeIcon(bytes.data, 100), nullptr);
}

TEST(Assets, BackgroundIsA317By311Jpeg) {
    unixsys::AssetBytes bytes = unixsys::EmbeddedAsset(sys::Asset::Background);
    ASSERT_GT(bytes.size, 4u);
    // FF D8 is the marker that every JPEG stream starts with.
    EXPECT_EQ(bytes.data[0], 0xFF);
    EXPECT_EQ(bytes.data[1], 0xD8);
    Fl_Image* picture = unixsys::PictureImage(sys::Asset::Background);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w(), 317);
    EXPECT_EQ(picture->h(), 311);
    EXPECT_EQ(unixsys::PictureImage(sys::Asset::NoAsset), nullptr);
}

TEST(LabelDrawing, NothingShowsOutsideTheLabel) {
    // FLTK adds a new widget to the current group, so one left open by earlier code would take
    // this window in as its child.
    Fl_Group::current(nullptr);
    unixsys::FormWindow window(200, 60, "clip");
    window.begin();
    // The window owns the label as its child and deletes it.
    auto* label = new unixsys::Label(10, 10, 120, 17, false);
    label->text("a caption long enough to need several lines when it is broken at its blanks");
    window.end();
    window.show();
    const std::vector<unsigned char> pixels = gui::Drawn(&window, 0, 0, 200, 60);
    unsigned char face[3];
    Fl::get_color(FL_BACKGROUND_COLOR, face[0], face[1], face[2]);
    int outside = 0, inside = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            const unsigned char* p = &pixels[3 * (y * 200 + x)];
            bool differs = p[0] != face[0] || p[1] != face[1] || p[2] != face[2];
            // The right and bottom edges are exclusive: 10 + 120 = 130 and 10 + 17 = 27 are
            // already outside.
            bool inLabel = x >= 10 && x < 130 && y >= 10 && y < 27;
            (inLabel ? inside : outside) += differs;
        }
    }
    // Shows that text was drawn at all; a blank window would pass the next check too.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

// A caption of any length: only what can show is made into lines and sent to
// the X server (a long text in one request ends the program with an X error).
int xErrors = 0;
// Xlib's default handler ends the program; this one returns, so the test goes on and can report
// the count. The counter is a global because the handler gets no data of the caller's.
int CountXError(Display*, XErrorEvent*) { return ++xErrors, 0; }

// Adds whole pieces, so a two-byte character is never cut and the result may run over: "ab " for
// 1048576 bytes gives 1048578. The piece must not be empty, or the loop would not end.
std::string Repeat(const std::string& piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

TEST(LabelDrawing, ValuesOfAnyLengthShowClipped) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"1 MB without a blank", "ut2k3:// = " + Repeat("x", 1 << 20)},
        {"1 MB of short words", "ut2k3:// = " + Repeat("ab ", 1 << 20)},
        {"1 MB of two-byte characters", "ut2k3:// = " + Repeat("\xc3\xa9", 1 << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fl_Group::current(nullptr);
        unixsys::FormWindow window(320, 40, "long");
        window.begin();
        auto* label = new unixsys::Label(8, 8, 297, 17, false);
        label->text(c.text);
        window.end();
        window.show();
        window.wait_for_expose();
        // Counting starts after the window is exposed, so it covers the redraw below.
        xErrors = 0;
        XErrorHandler previous = XSetErrorHandler(CountXError);
        window.redraw();
        Fl::flush();
        // X errors arrive later than the requests that cause them. XSync waits until the server
        // has handled everything sent, so they reach the counting handler before the previous one
        // is put back.
        XSync(fl_display, False);
        XSetErrorHandler(previous);
        EXPECT_EQ(xErrors, 0);
        const std::vector<std::string> lines = label->Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), 3u);  // what a 17-pixel label can show, and one more
        // Searching backwards from position 0 tests just the start of the line.
        EXPECT_EQ(lines[0].rfind("ut2k3:// =", 0), 0u);

        // The caption's start shows.
        const std::vector<unsigned char> pixels = gui::Drawn(&window, 8, 8, 297, 17);
        unsigned char face[3];
        Fl::get_color(FL_BACKGROUND_COLOR, face[0], face[1], face[2]);
        bool drawn = false;
        for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
            drawn = drawn || pixels[i] != face[0] || pixels[i + 1] != face[1] || pixels[i + 2] != face[2];
        EXPECT_TRUE(drawn);
    }
}

TEST(WrapAtBlanks, VisiblePartKeepsWholeCharacters) {
    EXPECT_EQ(unixsys::VisiblePart("abcdef", 3), "abc");
    EXPECT_EQ(unixsys::VisiblePart("ab", 10), "ab");
    // The limit counts characters, not bytes: 2 of these two-byte characters are 4 bytes.
    EXPECT_EQ(unixsys::VisiblePart("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9");
    // The literal is split because a hex escape takes every hex digit that follows, and the "a"
    // would become part of it.
    EXPECT_EQ(unixsys::VisiblePart("\xe2\x82\xac" "a", 1), "\xe2\x82\xac");
    EXPECT_EQ(unixsys::VisiblePart("abc", 0), "");
    // Lines past the limit are not made.
    auto measure = [](const std::string& piece) { return static_cast<int>(piece.size()); };
    // No two of these words fit in 5 together, so there would be four lines; the limit of 2 keeps
    // the first two and drops the rest of the text.
    EXPECT_EQ(unixsys::WrapAtBlanks("one two three four", 5, measure, 2), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
