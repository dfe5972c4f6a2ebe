// The registry file form against the system's own registry editor: what the
// undo file holds, imported by regedit /S, is read back with the same type
// and bytes. Values that a writer of this form gets wrong, then a few hundred
// random ones from a seeded generator, each set imported in one run. (A text
// value without its closing NUL comes back with one: the registry editor
// adds it, so such a malformed value is the one thing an import cannot give
// back byte for byte.)
#include <gtest/gtest.h>

#include <windows.h>

#include <random>

#include "platform.h"
#include "registry/reg_file.h"
#include "support/hard_reg_values.h"
#include "test_keys.h"

namespace {

using regfile::Key;
using regfile::Value;

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// Runs the registry editor on the file and waits for it.
void Import(const std::u16string& file) {
    std::wstring command = L"regedit.exe /S \"" + Wide(file) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << GetLastError();
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

std::u16string TempFile() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::u16string path(folder, folder + wcslen(folder));
    return path + sys::FromAnsi(testkeys::FreshName()) + u".reg";
}

// The values of a key, by name, as the wide functions read them.
std::map<std::u16string, Value> ReadBack(HKEY root, const std::u16string& path) {
    std::map<std::u16string, Value> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD nameLength = 16384, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        Value value;
        value.name.assign(name, name + nameLength);
        value.type = type;
        value.data.resize(size);
        nameLength = 16384;
        RegEnumValueW(key, i, name, &nameLength, nullptr, &type, value.data.data(), &size);
        value.data.resize(size);
        values[value.name] = value;
    }
    RegCloseKey(key);
    return values;
}

bool KeyThere(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class RegeditImport : public testing::Test {
protected:
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, Wide(below).c_str());
        DeleteFileW(Wide(file).c_str());
    }

    // Writes the file, imports it, and checks every value of `key` back.
    void RoundTrip(const std::vector<Value>& values) {
        const std::u16string path = u"HKEY_CURRENT_USER\\" + below;
        sys::WriteWholeFile(file, regfile::Format({{path, false, values}}));
        Import(file);
        const std::map<std::u16string, Value> read = ReadBack(HKEY_CURRENT_USER, below);
        EXPECT_EQ(read.size(), values.size());
        for (const Value& value : values) {
            const std::string name = sys::ToAnsi(value.name);
            auto found = read.find(value.name);
            ASSERT_NE(found, read.end()) << "missing: " << name;
            EXPECT_EQ(found->second.type, value.type) << name;
            EXPECT_EQ(found->second.data, value.data) << name;
        }
    }

    std::u16string below = u"Software\\" + sys::FromAnsi(testkeys::FreshName());
    std::u16string file = TempFile();
};

}  // namespace

TEST_F(RegeditImport, ValuesThatWritersGetWrong) { RoundTrip(testvalues::HardValues()); }

TEST_F(RegeditImport, RandomValuesFromASeededGenerator) {
    std::mt19937 random(20261217);
    const std::uint32_t types[] = {REG_SZ, REG_SZ, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_NONE};
    // Characters a text may hold: printable ASCII with the quote and the
    // backslash over-weighted, Latin-1, CJK, and surrogate pairs.
    auto character = [&](std::u16string& text) {
        switch (random() % 6) {
            case 0: text += random() % 2 ? u'"' : u'\\'; break;
            case 1: text += static_cast<char16_t>(0xA0 + random() % 0x60); break;
            case 2: text += static_cast<char16_t>(0x4E00 + random() % 0x5000); break;
            case 3: text += u"\U0001F600"; break;
            default: text += static_cast<char16_t>(0x20 + random() % 0x5F); break;
        }
    };
    std::vector<Value> values;
    for (int i = 0; i < 300; ++i) {
        Value value;
        value.name = u"v" + sys::FromAnsi(std::to_string(i)) + u" ";
        for (unsigned n = random() % 12; n > 0; --n) character(value.name);
        value.type = types[random() % std::size(types)];
        const unsigned length = random() % 120;
        if (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ) {
            std::u16string text;
            for (unsigned n = 0; n < length; ++n) character(text);
            if (random() % 10 == 0) text += u"\r\n";
            // A list of texts: each closed by a NUL, the list by another.
            if (value.type == REG_MULTI_SZ) text += std::u16string(1, u'\0') + u"second";
            value.data = regfile::TextData(text);
            if (value.type == REG_MULTI_SZ) value.data.insert(value.data.end(), {0, 0});
        } else if (value.type == REG_DWORD) {
            for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<unsigned char>(random()));
        } else {
            for (unsigned n = 0; n < length; ++n) value.data.push_back(static_cast<unsigned char>(random()));
        }
        values.push_back(std::move(value));
    }
    RoundTrip(values);
}

// Removals: a value marked "=-" and a key marked "[-...]" are gone after the
// import, with everything below the key; other values stay.
TEST_F(RegeditImport, RemovalsOfValuesAndKeys) {
    using testvalues::Text;
    RoundTrip({Text(u"stays", u"1"), Text(u"goes", u"2")});
    const std::u16string path = u"HKEY_CURRENT_USER\\" + below;
    sys::WriteWholeFile(file, regfile::Format({{path + u"\\sub", false, {Text(u"", u"x")}}}));
    Import(file);
    ASSERT_TRUE(KeyThere(HKEY_CURRENT_USER, below + u"\\sub"));
    sys::WriteWholeFile(file, regfile::Format({{path, false, {{u"goes", true, 0, {}}}}, {path + u"\\sub", true, {}}}));
    Import(file);
    const std::map<std::u16string, Value> read = ReadBack(HKEY_CURRENT_USER, below);
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(read.count(u"stays"), 1u);
    EXPECT_FALSE(KeyThere(HKEY_CURRENT_USER, below + u"\\sub"));
}
