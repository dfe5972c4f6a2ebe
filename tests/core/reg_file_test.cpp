#include <gtest/gtest.h>

#include "registry/reg_file.h"
#include "support/hard_reg_values.h"

using regfile::Key;
using regfile::Value;

namespace {

using testvalues::Bytes;
using testvalues::Text;

// The file's text without its byte-order mark, for reading in a failure.
std::u16string Decoded(const std::string& bytes) {
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return text;
}

std::string Encoded(std::u16string_view text) {
    std::string bytes = "\xff\xfe";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xff);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace

namespace regfile {
bool operator==(const Value& a, const Value& b) {
    return a.name == b.name && a.remove == b.remove && (a.remove || (a.type == b.type && a.data == b.data));
}
}  // namespace regfile

// The exact form: byte-order mark, header, CRLF, a blank line before each key,
// texts quoted with \\ and \", removals, everything else as hex(N):.
TEST(RegFile, WritesTheRegistryEditorsForm) {
    const std::vector<Key> keys = {
        {u"HKEY_CLASSES_ROOT\\unreal", false, {Text(u"", u"URL:x"), {u"URL Protocol", true, 0, {}}}},
        {u"HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command", false, {Text(u"", u"c:\\a b\\x.exe \"%1\"")}},
        {u"HKEY_CLASSES_ROOT\\ut2k3", true, {}},
        {u"HKEY_CURRENT_USER\\Software\\Classes\\x", false,
         {{u"n", false, 4, Bytes({1, 0, 0, 0})}, {u"e", false, 2, regfile::TextData(u"%A%")}}},
    };
    const std::string bytes = regfile::Format(keys);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe");
    EXPECT_EQ(Decoded(bytes),
              u"Windows Registry Editor Version 5.00\r\n"
              u"\r\n[HKEY_CLASSES_ROOT\\unreal]\r\n@=\"URL:x\"\r\n\"URL Protocol\"=-\r\n"
              u"\r\n[HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command]\r\n@=\"c:\\\\a b\\\\x.exe \\\"%1\\\"\"\r\n"
              u"\r\n[-HKEY_CLASSES_ROOT\\ut2k3]\r\n"
              u"\r\n[HKEY_CURRENT_USER\\Software\\Classes\\x]\r\n\"n\"=hex(4):01,00,00,00\r\n"
              u"\"e\"=hex(2):25,00,41,00,25,00,00,00\r\n"
              u"\r\n");
}

// Values that a writer of this form easily gets wrong, each read back with
// its type and bytes unchanged.
TEST(RegFile, EveryValueSurvivesTheRoundTrip) {
    std::vector<Value> values = testvalues::HardValues();
    // Malformed texts and odd types, which only a file read back by this
    // program keeps exactly (the registry editor closes a text with a NUL).
    values.insert(values.end(), {
        {u"no closing NUL", false, 1, Bytes({'a', 0, 'b', 0})},
        {u"zero bytes of text", false, 1, {}},
        {u"odd bytes of text", false, 1, Bytes({'a', 0, 'b'})},
        {u"high type", false, 0x12345678, Bytes({1})},
        {u"removed", true, 0, {}},
        // Texts with characters that no line may hold go as hex too.
        Text(u"control characters", u"a\tb\u0001c\fd\u007fe\u0085f\u2028g\u2029h"),
    });
    const std::vector<Key> keys = {
        {u"HKEY_CLASSES_ROOT\\k", false, values},
        {u"HKEY_CLASSES_ROOT\\k\\gone", true, {}},
        {u"HKEY_CLASSES_ROOT\\name with ] and [", false, {Text(u"", u"x")}},
        {u"HKEY_CLASSES_ROOT\\no values", false, {}},
    };
    const std::string bytes = regfile::Format(keys);
    std::vector<Key> read;
    std::u16string error;
    ASSERT_TRUE(regfile::Parse(bytes, read, error)) << std::string(error.begin(), error.end());
    ASSERT_EQ(read.size(), keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        EXPECT_EQ(read[k].path, keys[k].path);
        EXPECT_EQ(read[k].remove, keys[k].remove);
        ASSERT_EQ(read[k].values.size(), keys[k].values.size());
        for (std::size_t v = 0; v < keys[k].values.size(); ++v) {
            SCOPED_TRACE(std::string(keys[k].values[v].name.begin(), keys[k].values[v].name.end()));
            EXPECT_TRUE(read[k].values[v] == keys[k].values[v]);
        }
    }
    // Long hex lists are continued over lines, none of them 80 characters or more.
    const std::u16string text = Decoded(bytes);
    for (std::size_t from = 0, end; (end = text.find(u"\r\n", from)) != std::u16string::npos; from = end + 2) {
        EXPECT_LT(end - from, 80u) << std::string(text.begin() + from, text.begin() + end);
    }
    // Texts with line breaks go as hex, so no value spreads over lines of its own.
    EXPECT_NE(text.find(u"\"line breaks\"=hex(1):"), std::u16string::npos);
    EXPECT_NE(text.find(u"\"control characters\"=hex(1):"), std::u16string::npos);
}

// Lines end where the registry editor ends them: at CR LF, LF or a lone CR.
TEST(RegFile, ReadsEveryLineEndAsTheEditorDoes) {
    std::vector<Key> read;
    std::u16string error;
    ASSERT_TRUE(regfile::Parse(Encoded(u"Windows Registry Editor Version 5.00\r[HKEY_CLASSES_ROOT\\a]\r@=\"1\"\n"
                                       u"[HKEY_CLASSES_ROOT\\b]\r\n\"b\"=hex:01,\\\r  02\r\r\n[-HKEY_CLASSES_ROOT\\c]"),
                               read, error))
        << std::string(error.begin(), error.end());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].path, u"HKEY_CLASSES_ROOT\\a");
    ASSERT_EQ(read[0].values.size(), 1u);
    EXPECT_TRUE(read[0].values[0] == Text(u"", u"1"));
    ASSERT_EQ(read[1].values.size(), 1u);
    EXPECT_TRUE(read[1].values[0] == (Value{u"b", false, 3, Bytes({1, 2})}));
    EXPECT_EQ(read[2].line, 8u);
    EXPECT_TRUE(read[2].remove);
}

// What the registry editor itself writes, besides our own form, is read too.
TEST(RegFile, ReadsTheEditorsOtherForms) {
    std::vector<Key> read;
    std::u16string error;
    ASSERT_TRUE(regfile::Parse(Encoded(u"Windows Registry Editor Version 5.00\n\n; a comment\n[HKEY_CLASSES_ROOT\\k]\n"
                                       u"\"d\"=dword:0000002a\n\"b\"=hex:01,02,\\\n  03\n@=\"v\"\n"),
                               read, error))
        << std::string(error.begin(), error.end());
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].values.size(), 3u);
    EXPECT_TRUE(read[0].values[0] == (Value{u"d", false, 4, Bytes({42, 0, 0, 0})}));
    EXPECT_TRUE(read[0].values[1] == (Value{u"b", false, 3, Bytes({1, 2, 3})}));
    EXPECT_TRUE(read[0].values[2] == Text(u"", u"v"));
}

// A file that is not of this form is refused with the line and the reason,
// never half read.
TEST(RegFile, RefusesWhatIsNotOfTheForm) {
    const std::u16string header = u"Windows Registry Editor Version 5.00\r\n";
    struct Case {
        std::string bytes;
        const char16_t* said;
    } cases[] = {
        {"", u"byte-order mark"},
        {"Windows Registry Editor Version 5.00\r\n", u"byte-order mark"},
        {Encoded(u"") , u"empty"},
        {Encoded(header).substr(0, 9), u"cut short"},
        {Encoded(u"REGEDIT4\r\n"), u"line 1: the first line"},
        {Encoded(header + u"@=\"x\"\r\n"), u"line 2: a value before the first key"},
        {Encoded(header + u"[HKEY_CLASSES_ROOT\\k\r\n"), u"line 2: a key line"},
        {Encoded(header + u"[k]\r\n\"unclosed=\"x\"\r\n"), u"line 3"},
        {Encoded(header + u"[k]\r\n\"a\"=\"x\" trailing\r\n"), u"line 3"},
        {Encoded(header + u"[k]\r\n\"a\"=hex(1):0g\r\n"), u"line 3: hex bytes"},
        {Encoded(header + u"[k]\r\n\"a\"=hex(1):001\r\n"), u"line 3: hex bytes"},
        {Encoded(header + u"[k]\r\n\"a\"=hex(zz):00\r\n"), u"line 3: hex("},
        {Encoded(header + u"[k]\r\n\"a\"=dword:1\r\n"), u"line 3: a dword"},
        {Encoded(header + u"[k]\r\n\"a\"=word:1\r\n"), u"line 3: a value must be"},
        {Encoded(header + u"[k]\r\n\"a\"\r\n"), u"line 3: \"=\" expected"},
        // Characters that the registry editor reads otherwise, or not at all.
        {Encoded(header + u"[k]\r\n@=\"a" + std::u16string(1, u'\0') + u"b\"\r\n"), u"line 3: it holds the control character U+0000"},
        {Encoded(header + u"[k]\r\n@=\"a\fb\"\r\n"), u"line 3: it holds the control character U+000C"},
        {Encoded(header + u"[k]\r\n@=\"a\u0085b\"\r\n"), u"line 3: it holds the control character U+0085"},
        {Encoded(header + u"[k]\r\n@=\"a\u2028b\"\r\n"), u"line 3: it holds the control character U+2028"},
        {Encoded(header + u"[k\u001b]\r\n"), u"line 2: it holds the control character U+001B"},
        // A lone CR ends a line, so the quoted text ends at it.
        {Encoded(header + u"[k]\r\n@=\"a\r[-HKEY_LOCAL_MACHINE\\Software]\r\"\r\n"), u"line 3: the quoted text"},
        // Only a hex list goes on over the next line, not a text that holds "=hex".
        {Encoded(header + u"[k]\r\n@=\"=hex\\\r\n[-HKEY_LOCAL_MACHINE\\Software]\"\r\n"), u"line 3: the quoted text"},
        {Encoded(header + u"[k]\r\n\"=hex\"=\"a\\\r\nb\"\r\n"), u"line 3: the quoted text"},
    };
    for (const Case& c : cases) {
        std::vector<Key> read = {{u"stale", false, {}}};
        std::u16string error;
        EXPECT_FALSE(regfile::Parse(c.bytes, read, error)) << std::string(c.said, c.said + 10);
        EXPECT_NE(error.find(c.said), std::u16string::npos) << std::string(error.begin(), error.end());
    }
}
