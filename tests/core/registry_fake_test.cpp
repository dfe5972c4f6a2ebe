/*
 * Exercises the registry helpers against a fake registry that logs each call with its function,
 * handle, type, data and status. A test puts values or failures into the fake, runs a helper, then
 * checks both the answer and the logged calls. Both the fake and regStatus are shared state: the
 * fake is reset before each fixture test, and regStatus is overwritten as calls go by, so it is
 * checked right after the helper that set it. The number tests at the end need no registry at all.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fakes/fake_registry.h"
#include "registry/basRegistry.h"

using basRegistry::KeyExists;
using basRegistry::QueryValue;
using basRegistry::regStatus;
using basRegistry::SetValue;
using fake::registry;

namespace {

class BasRegistry : public testing::Test {
protected:
    // Tests count calls from the start of the log, so a call left over from an earlier test would
    // break them.
    void SetUp() override { registry().Reset(); }
    // Reduces the log to function names in call order, so one comparison catches a missing, extra
    // or misplaced call.
    std::vector<std::string> Functions() const {
        std::vector<std::string> names;
        for (const auto& call : registry().calls) names.push_back(call.function);
        return names;
    }
};

// Built from a list because a plain string literal would end at its first zero byte.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST_F(BasRegistry, KeyExistsClosesEvenTheHandleZero) {
    // The explicit length keeps the closing NUL; without it the string would hold one byte, not
    // two.
    registry().Put("unreal", "", sys::regSz, std::string("x\0", 2));
    EXPECT_EQ(KeyExists(sys::hkeyClassesRoot, u"unreal"), booleanTrue);
    // This key was never put, so the open fails and leaves handle 0, which is closed all the same.
    EXPECT_EQ(KeyExists(sys::hkeyClassesRoot, u"ut2k3"), booleanFalse);
    auto closes = registry().CallsOf("close");
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_NE(closes[0].handle, 0u);
    EXPECT_EQ(closes[1].handle, 0u);
    EXPECT_EQ(regStatus, 6);  // the close of handle 0, as Windows answers it
    EXPECT_EQ(Functions(), (std::vector<std::string>{"open", "close", "open", "close"}));
}

// Every value kind that may stand in the registry, read back.
TEST_F(BasRegistry, QueryValueReadsTextNumbersAndNothingElse) {
    struct Case {
        // Serves as the value's name under the key and as the label of a failure.
        const char* name;
        std::uint32_t type;
        std::string data;
        RegValue expected;
    } cases[] = {
        {"text", sys::regSz, std::string("c:\\a.exe \"%1\"\0", 14), u"c:\\a.exe \"%1\""},
        {"inner nul", sys::regSz, std::string("ab\0cd\0", 6), u"ab"},
        {"no nul", sys::regSz, "abc", u"abc"},
        {"empty", sys::regSz, "", u""},
        {"ansi", sys::regSz, std::string("caf\xE9\0", 5), u"caf\u00e9"},
        {"dword", sys::regDword, Bytes({0x2A, 0, 0, 0}), std::int32_t(42)},
        {"all bits", sys::regDword, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), std::int32_t(-1)},
        {"high bit", sys::regDword, Bytes({0, 0, 0, 0x80}), std::int32_t(INT32_MIN)},
        {"binary", 3, "abc", u""},
        {"expand", 2, std::string("x\0", 2), u""},
        {"short dword", sys::regDword, Bytes({1, 2}), std::int32_t(0x0201)},
    };
    // Dwords are stored low byte first: 2A 00 00 00 reads as 42. The short one, 01 02, reads as
    // 0x0201, its two absent high bytes counting as zero.
    for (const auto& c : cases) registry().Put("k", c.name, c.type, c.data);
    for (const auto& c : cases) {
        // Widening byte by byte is enough, since these names are plain ASCII.
        std::u16string name(c.name, c.name + std::strlen(c.name));
        EXPECT_EQ(QueryValue(sys::hkeyClassesRoot, u"k", name), c.expected) << c.name;
        EXPECT_EQ(regStatus, 0) << c.name;
    }
    // A missing value and a missing key both give the empty text, so the result alone cannot tell
    // them from a stored empty text.
    EXPECT_EQ(QueryValue(sys::hkeyClassesRoot, u"k", u"missing"), RegValue(u""));
    EXPECT_EQ(QueryValue(sys::hkeyClassesRoot, u"nokey", u""), RegValue(u""));
    EXPECT_EQ(regStatus, 6);
    EXPECT_EQ(registry().calls.back().handle, 0u);
}

TEST_F(BasRegistry, QueryValueTextInTwoPhases) {
    registry().Put("unreal\\Shell\\open\\command", "", sys::regSz, std::string("ut.exe\0", 7));
    EXPECT_EQ(QueryValue(sys::hkeyClassesRoot, u"unreal\\Shell\\open\\command", u""), RegValue(u"ut.exe"));
    auto queries = registry().CallsOf("query");
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].data, "");  // the first phase asks for type and size only
    // Seven bytes are read with the closing NUL, which the returned text of six characters no
    // longer has.
    EXPECT_EQ(queries[1].data, std::string("ut.exe\0", 7));
    EXPECT_EQ(Functions(), (std::vector<std::string>{"open", "query", "query", "close"}));
    EXPECT_EQ(regStatus, 0);
}

// A failed data read is the empty text, whatever the first phase said.
TEST_F(BasRegistry, QueryValueFailedReadIsEmpty) {
    registry().Put("k", "v", sys::regDword, Bytes({1, 0, 0, 0, 0}));  // five bytes: too long for 4
    EXPECT_EQ(QueryValue(sys::hkeyClassesRoot, u"k", u"v"), RegValue(u""));
    EXPECT_EQ(registry().CallsOf("query").back().status, 234);
    // The close that follows succeeds and replaces the 234 of the failed read, so regStatus does
    // not show that failure.
    EXPECT_EQ(regStatus, 0);
}

TEST_F(BasRegistry, SetValueTypesAndLengths) {
    // The text decides the type: one that reads as a number is stored as a dword, another as text
    // with a closing NUL. Outer spaces are dropped but tabs stay, so "  open  " becomes five bytes
    // and the tabbed x four. The number 258 is 0x0102, stored as 02 01 00 00.
    struct Case {
        RegValue value;
        std::uint32_t type;
        std::string data;
    } cases[] = {
        {u"  open  ", sys::regSz, std::string("open\0", 5)},
        {u"", sys::regSz, std::string("\0", 1)},
        {u"\tx\t", sys::regSz, std::string("\tx\t\0", 4)},
        {u"caf\u00e9", sys::regSz, std::string("caf\xE9\0", 5)},
        {u"42", sys::regDword, Bytes({0x2A, 0, 0, 0})},
        {u"-1", sys::regDword, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {u" 7 ", sys::regDword, Bytes({7, 0, 0, 0})},
        {u"2.5", sys::regDword, Bytes({2, 0, 0, 0})},
        {u"3.5", sys::regDword, Bytes({4, 0, 0, 0})},
        {std::int32_t(258), sys::regDword, Bytes({2, 1, 0, 0})},
        {u"1.2.3", sys::regSz, std::string("1.2.3\0", 6)},
        {u"URL:Unreal Tournament Protocol", sys::regSz, std::string("URL:Unreal Tournament Protocol\0", 31)},
    };
    for (const auto& c : cases) {
        // Clears only the log, so the counts below belong to this case while the keys made by
        // earlier cases remain.
        registry().calls.clear();
        EXPECT_EQ(SetValue(sys::hkeyClassesRoot, u"a\\b\\c", u"v", c.value), 0);
        auto sets = registry().CallsOf("set");
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].type, c.type) << testing::PrintToString(sets[0].data);
        EXPECT_EQ(sets[0].data, c.data);
        // A single create call takes the whole path; the parent keys checked after the loop come
        // from it.
        EXPECT_EQ(Functions(), (std::vector<std::string>{"create", "set", "close"}));
        EXPECT_EQ(regStatus, 0);
    }
    EXPECT_TRUE(registry().Has("a") && registry().Has("a\\b"));
}

// The number test and the rounding, a half to the even neighbour.
TEST(SetValueNumbers, TestAndRounding) {
    struct Case {
        std::u16string text;
        bool number;
        std::int32_t value;
    } cases[] = {
        {u"0", true, 0},         {u"-0", true, 0},          {u"+5", true, 5},
        {u"0.5", true, 0},       {u"1.5", true, 2},         {u"2.5", true, 2},
        {u"-2.5", true, -2},     {u"-3.5", true, -4},       {u"2.51", true, 3},
        {u"2.50001", true, 3},   {u"2.4999999", true, 2},   {u".5", true, 0},
        {u"7.", true, 7},        {u"2147483647", true, INT32_MAX},
        {u"-2147483648", true, INT32_MIN},                   {u"-2147483648.5", true, INT32_MIN},
        {u"0002", true, 2},      {u"", false, 0},           {u" ", false, 0},
        {u".", false, 0},        {u"-", false, 0},          {u"1e3", false, 0},
        {u"1,000", false, 0},    {u"0x10", false, 0},       {u"12a", false, 0},
        {u"- 1", false, 0},      {u"open", false, 0},       {u"1 2", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(basRegistry::IsNumber(c.text), c.number) << testing::PrintToString(c.text);
        // Rejected texts are not converted, so the 0 in their rows is only a filler.
        if (c.number) EXPECT_EQ(basRegistry::ToInt32(c.text), c.value) << testing::PrintToString(c.text);
    }
}

TEST_F(BasRegistry, OverflowCreatesTheKeyAndWritesNothing) {
    // The limits apply after rounding: 2147483647.5 goes to its even neighbour 2147483648, one too
    // many, whereas -2147483648.5 in the table above rounds to -2147483648 and still fits.
    const std::u16string tooBig[] = {u"3000000000", u"2147483648", u"-2147483649", u"2147483647.5",
                                     u"99999999999999999999999"};
    for (const auto& text : tooBig) {
        // Without a fresh fake, the key made for the first text would satisfy the check for the
        // later ones.
        registry().Reset();
        try {
            SetValue(sys::hkeyClassesRoot, u"n", u"v", text);
            ADD_FAILURE() << "no overflow for " << testing::PrintToString(text);
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.Number(), sys::errOverflow);
        }
        EXPECT_TRUE(registry().Has("n"));
        // The conversion fails after the create and before the set, which is why the key exists
        // but holds no value.
        EXPECT_TRUE(registry().CallsOf("set").empty());
        EXPECT_EQ(regStatus, 0);  // the create's status
        EXPECT_TRUE(registry().handles.empty()) << "the key is released";
    }
}

// A failed create still writes, with the handle it left; the caller learns of it.
TEST_F(BasRegistry, FailedCreateStillWritesAndIsReported) {
    // Failures are looked up by the upper-cased key name; 5 is the Windows code for access denied.
    registry().failCreate[fake::Upper("locked")] = 5;
    // The create's own status is returned, since regStatus has moved on to that of the close by
    // then.
    EXPECT_EQ(SetValue(sys::hkeyClassesRoot, u"locked", u"", u"x"), 5);
    EXPECT_EQ(Functions(), (std::vector<std::string>{"create", "set", "close"}));
    EXPECT_EQ(registry().CallsOf("set")[0].handle, 0u);
    EXPECT_EQ(regStatus, 6);  // the close of handle 0
}

TEST_F(BasRegistry, FailedWriteIsReportedAndRegStatusKeepsTheClose) {
    registry().failSet[fake::Upper("ut2k3")] = 5;
    EXPECT_EQ(SetValue(sys::hkeyClassesRoot, u"ut2k3", u"", u"x"), 5);
    // The create gave a valid handle, so its close succeeds and only the return value tells of the
    // failed write.
    EXPECT_EQ(regStatus, 0);
    EXPECT_EQ(registry().Get("ut2k3", ""), nullptr);
}
