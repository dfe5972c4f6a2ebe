/*
 * Checks text::ReplaceAll and text::TrimBlanks on short literals chosen for their edge cases.
 */
#include <gtest/gtest.h>

#include "common/text.h"

// One pass from the left: what only forms when the text closes up stays.
TEST(ReplaceAll, OnePassFromTheLeft) {
    // Replacing aa by b turns aaa into ba: the match at the start uses up two letters and the last
    // stands alone. An empty search string leaves the text unchanged.
    struct Case {
        std::u16string text, find, with, expected;
    } cases[] = {
        {u"a/b/c", u"/", u"", u"abc"},
        {u"ut2ut2k3://k3://x", u"ut2k3://", u"", u"ut2k3://x"},
        {u"aaa", u"aa", u"b", u"ba"},
        {u"", u"x", u"y", u""},
        {u"abc", u"", u"y", u"abc"},
        {u"velqor.exe velqor.exe", u"velqor.exe", u"ut2003.exe", u"ut2003.exe ut2003.exe"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::ReplaceAll(c.text, c.find, c.with), c.expected);
}

// Tabs are not blanks here.
TEST(TrimBlanks, OnlySpacesAtBothEnds) {
    EXPECT_EQ(text::TrimBlanks(u"  open  "), u"open");
    EXPECT_EQ(text::TrimBlanks(u"   "), u"");
    EXPECT_EQ(text::TrimBlanks(u"\topen\t"), u"\topen\t");
    EXPECT_EQ(text::TrimBlanks(u" a b "), u"a b");
}
