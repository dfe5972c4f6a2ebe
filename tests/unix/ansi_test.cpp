#include <gtest/gtest.h>

#include "platform.h"
#include "unix.h"

// Windows-1252 at the boundary; "?" for what it cannot hold.
TEST(Ansi, ToAnsi) {
    struct Case {
        std::u16string text;
        std::string ansi;
    } cases[] = {
        {u"", ""},
        {u"c:\\ut2003", "c:\\ut2003"},
        {u"caf\u00e9", "caf\xE9"},
        {u"\u20ac \u0160 \u0178", "\x80 \x8A \x9F"},
        {u"\u03a9", "?"},
        {u"\u0080\u009f\u00a0\u00ff\u0100", "??\xA0\xFF?"},
        // Tag characters are dropped, as glibc drops them.
        {u"a\U000E0041\U000E007Fb\U000E0080", "ab?"},
        {u"a\U0001F600b", "a?b"},
        {std::u16string(u"x") + char16_t(0xD800) + u"y", "x?y"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(sys::ToAnsi(c.text), c.ansi) << testing::PrintToString(c.text);
}

TEST(Ansi, FromAnsiCoversEveryByte) {
    EXPECT_EQ(sys::FromAnsi("\x80"), u"\u20ac");
    EXPECT_EQ(sys::FromAnsi("\xE9t\xE9"), u"\u00e9t\u00e9");
    // The bytes Windows-1252 leaves undefined keep their code points, as on Windows.
    EXPECT_EQ(sys::FromAnsi("\x81\x8D\x8F\x90\x9D"), u"\u0081\u008d\u008f\u0090\u009d");
    for (int b = 1; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        std::u16string text = sys::FromAnsi(byte);
        ASSERT_EQ(text.size(), 1u) << b;
        EXPECT_EQ(sys::ToAnsi(text), byte) << b;
    }
}

// UTF-8 for host names and terminal text; what is not text becomes U+FFFD.
TEST(HostText, Utf8RoundTripsAndReplacesBrokenText) {
    const std::u16string samples[] = {u"", u"plain", u"\u00e9t\u00e9", u"\u20ac", u"\U0001F600"};
    for (const auto& s : samples) EXPECT_EQ(unixsys::Utf16(unixsys::Utf8(s)), s);
    EXPECT_EQ(unixsys::Utf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(unixsys::Utf16("a\x80" "b"), u"a\uFFFDb");
}
