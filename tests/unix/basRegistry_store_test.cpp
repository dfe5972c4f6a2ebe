// basRegistry against the real store: what it writes reads back, and the
// stored forms it must cope with that it never writes itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "unix.h"
#include "common/types.h"
#include "platform.h"
#include "registry/basRegistry.h"
#include "temp_root.h"

namespace {

using basRegistry::KeyExists;
using basRegistry::QueryValue;
using basRegistry::SetValue;
using sys::hkeyClassesRoot;

// Stores the bytes exactly as given, past basRegistry, so a case can choose any type and leave out
// the closing NUL. A failed ASSERT here leaves only this helper, and the calling test runs on.
void SetRaw(const char* path, const char* name, std::uint32_t type, const std::string& bytes) {
    sys::HKey key = 0;
    ASSERT_EQ(sys::RegCreateKeyA(hkeyClassesRoot, path, &key), 0);
    ASSERT_EQ(sys::RegSetValueExA(key, name, 0, type, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<std::uint32_t>(bytes.size())),
              0);
    ASSERT_EQ(sys::RegCloseKey(key), 0);
}

struct Raw {
    std::int32_t status = -1;
    std::uint32_t type = 0;
    std::string bytes;
};

// Reads past basRegistry, which leaves regStatus alone and shows the stored type and the closing
// NUL. The status is the open's if that fails, else the query's. Data over 64 bytes would not fit
// the buffer, so cases must stay short.
Raw GetRaw(const char* path, const char* name) {
    sys::HKey key = 0;
    Raw raw;
    raw.status = sys::RegOpenKeyA(hkeyClassesRoot, path, &key);
    if (raw.status != 0) return raw;
    char buffer[64];
    std::uint32_t size = sizeof buffer;
    raw.status = sys::RegQueryValueExA(key, name, nullptr, &raw.type, reinterpret_cast<unsigned char*>(buffer), &size);
    if (raw.status == 0) raw.bytes.assign(buffer, size);
    sys::RegCloseKey(key);
    return raw;
}

// Text ends at its first NUL or, without one, at the stored size: "ab\0cd\0" reads as "ab".
// Numbers are little-endian and signed, so 00 00 00 80 is 0x80000000, which reads as INT32_MIN.
// Types 3 and 2 read as empty text.
TEST(BasRegistryStore, ReadsStoredFormsItNeverWrites) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string bytes;
        RegValue expected;
    } const cases[] = {
        {"inner", sys::regSz, std::string("ab\0cd\0", 6), u"ab"},
        {"unterminated", sys::regSz, "abc", u"abc"},
        {"accented", sys::regSz, std::string("\xC9t\xE9", 4), u"\u00C9t\u00E9"},
        {"allbits", sys::regDword, "\xFF\xFF\xFF\xFF", -1},
        {"high", sys::regDword, std::string("\0\0\0\x80", 4), INT32_MIN},
        {"binary", 3, "abc", u""},
        {"expand", 2, std::string("abc", 4), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written under "Forms" but read under "forms", so each case also relies on key names
        // matching in any case.
        SetRaw("Forms", c.name, c.type, c.bytes);
        EXPECT_EQ(QueryValue(hkeyClassesRoot, u"forms", std::u16string(c.name, c.name + std::strlen(c.name))),
                  c.expected);
        EXPECT_EQ(basRegistry::regStatus, 0);  // the close's
    }
}

// Text that reads as a number is stored as a four-byte number and comes back as one: u"2.5" is
// stored as 2. Other text loses its outer blanks and gains a closing NUL, so "  open  " takes five
// bytes.
TEST(BasRegistryStore, WhatSetValueWritesReadsBack) {
    struct Case {
        RegValue written;
        std::uint32_t type;
        std::string bytes;
        RegValue read;
    } const cases[] = {
        {u"  open  ", sys::regSz, std::string("open", 5), u"open"},
        {u"", sys::regSz, std::string(1, '\0'), u""},
        {u"\u00C9t\u00E9", sys::regSz, std::string("\xC9t\xE9", 4), u"\u00C9t\u00E9"},
        {u"42", sys::regDword, std::string("\x2A\0\0\0", 4), 42},
        {u"-1", sys::regDword, "\xFF\xFF\xFF\xFF", -1},
        {u"2.5", sys::regDword, std::string("\2\0\0\0", 4), 2},
        {std::int32_t(7), sys::regDword, std::string("\7\0\0\0", 4), 7},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "v" + std::to_string(index++);
        SCOPED_TRACE(name);
        SetValue(hkeyClassesRoot, u"Written\\Here", std::u16string(name.begin(), name.end()), c.written);
        // Checked before QueryValue below, which sets regStatus anew.
        EXPECT_EQ(basRegistry::regStatus, 0);
        Raw raw = GetRaw("Written\\Here", name.c_str());
        EXPECT_EQ(raw.status, 0);
        EXPECT_EQ(raw.type, c.type);
        EXPECT_EQ(raw.bytes, c.bytes);
        EXPECT_EQ(QueryValue(hkeyClassesRoot, u"WRITTEN\\here", std::u16string(name.begin(), name.end())), c.read);
    }
}

TEST(BasRegistryStore, SetValueCreatesTheMissingKeysAbove) {
    // Shows that the top key is missing, so the keys found later must come from SetValue.
    ASSERT_FALSE(KeyExists(hkeyClassesRoot, u"nested"));
    EXPECT_EQ(basRegistry::regStatus, sys::statusInvalidHandle);  // the close of handle 0
    SetValue(hkeyClassesRoot, u"nested\\Shell\\open\\command", u"", u"\"c:\\x.exe\" \"%1\"");
    for (const char16_t* path : {u"nested", u"nested\\Shell", u"nested\\shell\\OPEN", u"Nested\\Shell\\open\\command"})
        EXPECT_EQ(KeyExists(hkeyClassesRoot, path), booleanTrue) << unixsys::Utf8(path);
    EXPECT_EQ(QueryValue(hkeyClassesRoot, u"nested\\Shell\\open\\command", u""), RegValue(u"\"c:\\x.exe\" \"%1\""));
}

// 3000000000 exceeds the largest signed 32-bit number, 2147483647. The error comes after the key
// is created and before a value is set, so the key stays behind without one.
TEST(BasRegistryStore, OverflowCreatesTheKeyButWritesNothing) {
    try {
        SetValue(hkeyClassesRoot, u"Overflow\\Key", u"big", u"3000000000");
        FAIL() << "no overflow";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.Number(), sys::errOverflow);
    }
    // Must come before KeyExists, which would overwrite the status.
    EXPECT_EQ(basRegistry::regStatus, 0);  // the create's
    EXPECT_EQ(KeyExists(hkeyClassesRoot, u"overflow\\key"), booleanTrue);
    // The raw status is needed as proof, because QueryValue gives the same empty text for a
    // missing value as for a stored empty one.
    EXPECT_EQ(GetRaw("Overflow\\Key", "big").status, sys::statusFileNotFound);
    EXPECT_EQ(QueryValue(hkeyClassesRoot, u"overflow\\key", u"big"), RegValue(u""));
}

}  // namespace
