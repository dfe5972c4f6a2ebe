// The registry functions against the real registry, with the meanings that
// basRegistry relies on, and basRegistry on top of them.
#include <gtest/gtest.h>

#include <cstring>

#include "platform.h"
#include "registry/basRegistry.h"
#include "test_keys.h"

namespace {

using sys::hkeyClassesRoot;

// Each test works below a key name of its own under HKEY_CLASSES_ROOT, which TearDown deletes, so
// one test's values do not reach another.
class RealRegistry : public testing::Test {
protected:
    void TearDown() override { testkeys::Delete(name); }

    // Gives an open key that the test must close. If the creation fails, the test is marked as
    // failed and goes on with whatever handle the call left.
    sys::HKey Create(const std::string& path) {
        sys::HKey key = 0;
        EXPECT_EQ(sys::RegCreateKeyA(hkeyClassesRoot, path.c_str(), &key), 0) << path;
        return key;
    }

    std::int32_t Open(const std::string& path, sys::HKey* key) {
        *key = 1;  // must be overwritten
        return sys::RegOpenKeyA(hkeyClassesRoot, path.c_str(), key);
    }

    std::string name = testkeys::FreshName();
};

TEST_F(RealRegistry, MissingKeyGives2AndHandle0AndClosing0Gives6) {
    sys::HKey key;
    EXPECT_EQ(Open(name + "\\missing", &key), sys::statusFileNotFound);
    EXPECT_EQ(key, 0u);
    // The handle of a failed open can be passed on: closing it or querying it gives a status and
    // does not crash.
    EXPECT_EQ(sys::RegCloseKey(0), sys::statusInvalidHandle);
    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(sys::RegQueryValueExA(0, "", nullptr, &type, nullptr, &size), sys::statusInvalidHandle);
}

TEST_F(RealRegistry, CreateMakesMissingParentsAndNamesIgnoreCase) {
    // One call creates the whole path, though not even its first key exists yet.
    sys::HKey key = Create(name + "\\Shell\\open\\command");
    EXPECT_NE(key, 0u);
    EXPECT_EQ(sys::RegCloseKey(key), 0);

    for (std::string path : {name + "\\SHELL", name + "\\shell\\OPEN\\Command"}) {
        // Upper case for the whole path, the fresh name included. The cast keeps negative char
        // values out of std::toupper, which does not accept them.
        for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Open(path, &key), 0) << path;
        EXPECT_NE(key, 0u);
        EXPECT_EQ(sys::RegCloseKey(key), 0);
    }
}

TEST_F(RealRegistry, TextValuesTwoPhaseReadAndShortBuffer) {
    sys::HKey key = Create(name);
    const unsigned char open[] = "open";
    // The size counts the closing NUL: 4 letters and 1 make 5. The empty text below is therefore 1
    // byte long.
    ASSERT_EQ(sys::RegSetValueExA(key, "", 0, sys::regSz, open, 5), 0);
    ASSERT_EQ(sys::RegSetValueExA(key, "URL Protocol", 0, sys::regSz, reinterpret_cast<const unsigned char*>(""), 1),
              0);

    // Type and size first: the text's bytes with their NUL.
    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(sys::RegQueryValueExA(key, "", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, sys::regSz);
    EXPECT_EQ(size, 5u);

    unsigned char data[8] = {};
    // A separate variable, because the query writes the needed size back into it; `size` keeps its
    // 5 for the full read further down.
    std::uint32_t shortSize = 2;
    EXPECT_EQ(sys::RegQueryValueExA(key, "", nullptr, &type, data, &shortSize), sys::statusMoreData);

    // Filled with x so that the NUL in the fifth byte can only come from the registry.
    std::memset(data, 'x', sizeof data);
    EXPECT_EQ(sys::RegQueryValueExA(key, "", nullptr, &type, data, &size), 0);
    // Compares all 5 bytes; the explicit length takes in the literal's own NUL.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("open", 5));

    // Value names, too, match without regard to case.
    size = 0;
    EXPECT_EQ(sys::RegQueryValueExA(key, "url protocol", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(sys::RegQueryValueExA(key, "no such value", nullptr, &type, nullptr, &size), sys::statusFileNotFound);
    EXPECT_EQ(sys::RegCloseKey(key), 0);
}

TEST_F(RealRegistry, NumberValueKeepsAll32Bits) {
    sys::HKey key = Create(name);
    const unsigned char allSet[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(sys::RegSetValueExA(key, "n", 0, sys::regDword, allSet, 4), 0);
    std::uint32_t type = 0, size = 4;
    std::int32_t number = 0;
    EXPECT_EQ(sys::RegQueryValueExA(key, "n", nullptr, &type, reinterpret_cast<unsigned char*>(&number), &size), 0);
    EXPECT_EQ(type, sys::regDword);
    // Four bytes of 0xFF read as a signed 32-bit number are -1; a lost or cut-off high bit would
    // give another value.
    EXPECT_EQ(number, -1);
    EXPECT_EQ(sys::RegCloseKey(key), 0);
}

// The program's registry unit on the real registry: the scheme command as the
// patch writes it and the status report reads it.
TEST_F(RealRegistry, BasRegistryWritesAndReadsBack) {
    const std::u16string command = sys::FromAnsi(name) + u"\\Shell\\open\\command";
    // The blanks at both ends are gone when the value is read back, while the quotes around %1
    // stay.
    EXPECT_EQ(basRegistry::SetValue(hkeyClassesRoot, command, u"", u"  c:\\ut2003\\system\\velqor.exe \"%1\"  "), 0);
    EXPECT_EQ(basRegistry::QueryValue(hkeyClassesRoot, command, u""),
              RegValue(u"c:\\ut2003\\system\\velqor.exe \"%1\""));
    // regStatus is shared by the unit's functions and holds a status from the latest call, so it
    // must be checked before the next one.
    EXPECT_EQ(basRegistry::regStatus, 0);

    // A text of digits comes back as the number 42, not as the text "42".
    EXPECT_EQ(basRegistry::SetValue(hkeyClassesRoot, command, u"count", u"42"), 0);
    EXPECT_EQ(basRegistry::QueryValue(hkeyClassesRoot, command, u"COUNT"), RegValue(std::int32_t{42}));
    // A missing value reads as the empty text, so the result alone does not tell it from a value
    // that is empty.
    EXPECT_EQ(basRegistry::QueryValue(hkeyClassesRoot, command, u"missing"), RegValue(u""));

    EXPECT_EQ(basRegistry::KeyExists(hkeyClassesRoot, sys::FromAnsi(name)), booleanTrue);
    // The failed open leaves handle 0, and closing that replaces the open's status. After a
    // missing key, regStatus therefore does not say why the key could not be opened.
    EXPECT_EQ(basRegistry::KeyExists(hkeyClassesRoot, sys::FromAnsi(name) + u"\\none"), booleanFalse);
    EXPECT_EQ(basRegistry::regStatus, sys::statusInvalidHandle);  // the close of handle 0
}

}  // namespace
