// The five registry functions as Windows documents them: handles, paths,
// case folding, value types and sizes, statuses and the size limits. One row
// is one call sequence on a fresh key below HKEY_CLASSES_ROOT and what it
// must show.
//
// Sources: the Win32 reference pages of RegOpenKeyA, RegCreateKeyA,
// RegQueryValueExA, RegSetValueExA and RegCloseKey, and "Registry Element
// Size Limits" (learn.microsoft.com/windows/win32/sysinfo/registry-element-size-limits).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "contract.h"
#include "platform.h"

namespace {

using sys::hkeyClassesRoot;
using sys::HKey;

const HKey currentUser = static_cast<HKey>(static_cast<std::intptr_t>(std::int32_t(0x80000001u)));
using sys::regBinary, sys::regExpandSz, sys::regMultiSz;

// The fresh key of one row, created and open, removed afterwards.
struct Scratch {
    std::string name = contract::FreshKeyName();
    HKey key = 0;
    Scratch() { sys::RegCreateKeyA(hkeyClassesRoot, name.c_str(), &key); }
    ~Scratch() {
        sys::RegCloseKey(key);
        contract::DeleteKey(name);
    }
    std::string Path(const std::string& below) const { return name + "\\" + below; }
};

std::string Status(std::int32_t status) { return std::to_string(status); }

// A row's observations in the order they were made: the operands of + are
// evaluated in no fixed order, those of << left to right.
class Seen {
public:
    Seen& operator<<(const std::string& text) {
        text_ += text;
        return *this;
    }
    operator std::string() const { return text_; }

private:
    std::string text_;
};

// "status" of an open or create; with ", new handle" or ", same handle" on
// success, after the new handle has been used for a value and closed.
std::string Opened(std::int32_t status, HKey given, HKey result) {
    if (status != 0) return Status(status) + (result == 0 ? ", handle 0" : ", handle left set");
    std::string seen = given == result ? "0, same handle" : "0, new handle";
    const unsigned char text[] = "x";
    const bool root = result == hkeyClassesRoot || result == currentUser;  // nothing is written there
    if (!root && sys::RegSetValueExA(result, "through", 0, sys::regSz, text, 2) != 0) seen += ", not usable";
    if (given != result && sys::RegCloseKey(result) != 0) seen += ", close failed";
    return seen;
}

std::string Open(HKey key, const char* subKey) {
    HKey result = 0xBAD;
    const std::int32_t status = sys::RegOpenKeyA(key, subKey, &result);
    return Opened(status, key, result);
}

std::string Create(HKey key, const char* subKey) {
    HKey result = 0xBAD;
    const std::int32_t status = sys::RegCreateKeyA(key, subKey, &result);
    return Opened(status, key, result);
}

std::int32_t Set(HKey key, const char* name, std::uint32_t type, const std::string& bytes, std::uint32_t size) {
    return sys::RegSetValueExA(key, name, 0, type, reinterpret_cast<const unsigned char*>(bytes.data()), size);
}

// "status type size" of a size-only query.
std::string SizeOf(HKey key, const char* name) {
    std::uint32_t type = 99, size = 99;
    const std::int32_t status = sys::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    return Status(status) + " type " + std::to_string(type) + " size " + std::to_string(size);
}

// Writes `count` bytes of `buffer` (which holds more) and reads the size back.
std::string Stored(const Scratch& s, std::uint32_t type, const std::string& buffer, std::uint32_t count) {
    const std::int32_t status = Set(s.key, "v", type, buffer, count);
    return Seen() << Status(status) << ", " << SizeOf(s.key, "v");
}

// A text value written into a key below a root, the key created first.
void Put(HKey root, const std::string& path, const char* name, const char* text) {
    HKey key = 0;
    sys::RegCreateKeyA(root, path.c_str(), &key);
    Set(key, name, sys::regSz, text, static_cast<std::uint32_t>(std::strlen(text) + 1));
    sys::RegCloseKey(key);
}

// The text of a value read below a root, or "open N" / "query N".
std::string Text(HKey root, const std::string& path, const char* name) {
    HKey key = 0;
    if (std::int32_t status = sys::RegOpenKeyA(root, path.c_str(), &key)) return "open " + Status(status);
    char buffer[64] = {};
    std::uint32_t size = sizeof buffer - 1;
    const std::int32_t status =
        sys::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<unsigned char*>(buffer), &size);
    sys::RegCloseKey(key);
    return status ? "query " + Status(status) : std::string(buffer);
}

// A row's key in the machine's and in the user's classes.
std::string Machine(const Scratch& s, const std::string& below = "") {
    return "Software\\Classes\\" + (below.empty() ? s.name : s.Path(below));
}
const HKey localMachine = sys::hkeyLocalMachine;

// Wine 8.0 and 10.0 keep HKEY_CLASSES_ROOT as the machine's classes alone.
constexpr const char* noMerge =
    "Wine 8 and 10 do not merge HKEY_CURRENT_USER\\Software\\Classes into HKEY_CLASSES_ROOT (Merged View of "
    "HKEY_CLASSES_ROOT: a key of the user's classes is read from there)";

struct Row {
    const char* name;
    std::function<std::string(Scratch&)> run;
    std::string expected;
    const char* wine = nullptr;  // how Wine differs from the documentation, and the source
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row rows[] = {
    // Handles. RegOpenKeyA: "If this parameter is NULL or a pointer to an
    // empty string, the function returns the same handle that was passed in."
    {"OpenNullSubkeyGivesTheSameHandle", [](Scratch& s) { return Open(s.key, nullptr); }, "0, same handle"},
    {"OpenEmptySubkeyGivesTheSameHandle", [](Scratch& s) { return Open(s.key, ""); }, "0, same handle"},
    {"OpenEmptySubkeyChecksNothing",
     [](Scratch&) {
         HKey result = 0xBAD;
         return Seen() << Status(sys::RegOpenKeyA(0x7FFF0004, "", &result)) << (result == 0x7FFF0004 ? ", same handle" : "");
     },
     "0, same handle"},
    {"OpenEmptySubkeyOfARootGivesTheRoot", [](Scratch&) { return Open(hkeyClassesRoot, ""); }, "0, same handle"},
    {"CreateEmptySubkeyGivesANewHandle", [](Scratch& s) { return Seen() << Create(s.key, "") << " / " << SizeOf(s.key, "through"); },
     "0, new handle / 0 type 1 size 2"},
    // RegCreateKeyA: "If hKey is one of the predefined keys, lpSubKey may be
    // NULL. In that case, phkResult receives the same hKey handle".
    {"CreateNullSubkeyOfARootGivesTheRoot", [](Scratch&) { return Create(hkeyClassesRoot, nullptr); },
     "0, same handle",
     "Wine 8 and 10 open a new handle to the root (RegCreateKeyA reference page: the same hKey handle)"},
    {"OpenMissingKeyGives2AndHandle0", [](Scratch& s) { return Open(hkeyClassesRoot, s.Path("none").c_str()); },
     "2, handle 0"},
    // What a failed call leaves in its handle and type outputs is not
    // documented, apart from the missing key: Wine leaves some untouched and
    // sets others to 0. Those rows look at the status alone.
    {"OpenBelowHandle0Gives6",
     [](Scratch&) {
         HKey result = 0;
         return Status(sys::RegOpenKeyA(0, "x", &result));
     },
     "6"},
    {"CloseHandle0Gives6", [](Scratch&) { return Status(sys::RegCloseKey(0)); }, "6"},
    // A closed or invalid handle is reported before the path is judged.
    {"ABadPathBelowAClosedHandleGives6",
     [](Scratch& s) {
         HKey key = 0, result = 0;
         sys::RegOpenKeyA(hkeyClassesRoot, s.name.c_str(), &key);
         sys::RegCloseKey(key);
         return Seen() << Status(sys::RegOpenKeyA(key, "\\x", &result)) << " "
                       << Status(sys::RegCreateKeyA(key, "\\x", &result)) << " "
                       << Status(sys::RegOpenKeyA(0, std::string(300, 'k').c_str(), &result));
     },
     "6 6 6"},
    {"CloseTwiceGives6",
     [](Scratch& s) {
         HKey key = 0;
         sys::RegOpenKeyA(hkeyClassesRoot, s.name.c_str(), &key);
         const std::string first = Status(sys::RegCloseKey(key));
         std::uint32_t size = 0;
         return Seen() << first << " " << Status(sys::RegCloseKey(key)) << " / "
                       << Status(sys::RegQueryValueExA(key, "", nullptr, nullptr, nullptr, &size));
     },
     "0 6 / 6"},
    {"CloseARootGives0", [](Scratch&) { return Status(sys::RegCloseKey(hkeyClassesRoot)); }, "0"},

    // Paths: nested create, doubled and closing backslashes, a leading one.
    {"CreateMakesEveryMissingKey",
     [](Scratch& s) { return Seen() << Create(hkeyClassesRoot, s.Path("a\\b\\c").c_str()) << " / "
                             << Open(hkeyClassesRoot, s.Path("a\\b").c_str()); },
     "0, new handle / 0, new handle"},
    {"DoubledBackslashesSeparateOnce",
     [](Scratch& s) { return Seen() << Create(s.key, "a\\\\b") << " / " << Open(s.key, "a\\b") << " / " << Open(s.key, "a\\\\b\\\\"); },
     "0, new handle / 0, new handle / 0, new handle"},
    {"ClosingBackslashIsAllowed",
     [](Scratch& s) { return Seen() << Create(s.key, "a\\") << " / " << Open(s.key, "a\\"); }, "0, new handle / 0, new handle"},
    {"LeadingBackslashOpensBelowClassesRoot",
     [](Scratch& s) { return Open(hkeyClassesRoot, ("\\" + s.name).c_str()); }, "0, new handle"},
    {"ALoneBackslashOpensClassesRoot",
     [](Scratch& s) {
         HKey root = 0, below = 0;
         const std::int32_t status = sys::RegOpenKeyA(hkeyClassesRoot, "\\", &root);
         const std::int32_t through = sys::RegOpenKeyA(root, s.name.c_str(), &below);
         sys::RegCloseKey(below);
         if (root != hkeyClassesRoot) sys::RegCloseKey(root);
         return Seen() << Status(status) << " / " << Status(through);
     },
     "0 / 0"},
    {"LeadingBackslashCreatesNothing",
     [](Scratch& s) { return Create(hkeyClassesRoot, ("\\" + s.Path("x")).c_str()); }, "161, handle 0"},
    {"LeadingBackslashBelowAnOrdinaryKeyIsABadPath", [](Scratch& s) { return Open(s.key, "\\x"); },
     "161, handle 0"},
    {"LeadingBackslashBelowCurrentUserIsABadPath", [](Scratch&) { return Open(currentUser, "\\Software"); },
     "161, handle 0"},

    // Names match without regard to case, beyond ASCII (Windows-1252:
    // \xC9 É, \xE9 é, \x8A Š, \x9A š).
    {"KeyNamesIgnoreCase",
     [](Scratch& s) { return Seen() << Create(s.key, "Alpha\\\xC9t\xE9\\\x9A") << " / " << Open(s.key, "ALPHA\\\xE9T\xC9\\\x8A"); },
     "0, new handle / 0, new handle"},
    {"FoldingIsNotStrippingAccents",
     [](Scratch& s) { return Seen() << Create(s.key, "\xC9") << " / " << Open(s.key, "E"); }, "0, new handle / 2, handle 0"},
    {"ValueNamesIgnoreCase",
     [](Scratch& s) { return Seen() << Status(Set(s.key, "Mode", sys::regSz, "on", 3)) << ", " << SizeOf(s.key, "MODE"); },
     "0, 0 type 1 size 3"},
    {"DefaultValueUnderNullOrEmptyName",
     [](Scratch& s) { return Seen() << Status(Set(s.key, nullptr, sys::regSz, "open", 5)) << ", " << SizeOf(s.key, ""); },
     "0, 0 type 1 size 5"},

    // Sizes. RegSetValueExA: for REG_SZ, regExpandSz and regMultiSz the
    // size must include the closing NUL; one left out is kept when it
    // follows the counted bytes.
    {"TextWithItsNul", [](Scratch& s) { return Stored(s, sys::regSz, std::string("abc\0", 4), 4); },
     "0, 0 type 1 size 4"},
    {"TextNulLeftOutIsKept", [](Scratch& s) { return Stored(s, sys::regSz, std::string("abc\0", 4), 3); },
     "0, 0 type 1 size 4"},
    {"ExpandTextNulLeftOutIsKept", [](Scratch& s) { return Stored(s, regExpandSz, std::string("abc\0", 4), 3); },
     "0, 0 type 2 size 4"},
    {"MultiTextNulLeftOutIsKept", [](Scratch& s) { return Stored(s, regMultiSz, std::string("abc\0", 4), 3); },
     "0, 0 type 7 size 4"},
    {"TextWithoutNulAfterStaysAsCounted", [](Scratch& s) { return Stored(s, sys::regSz, "abcX", 3); },
     "0, 0 type 1 size 3"},
    {"TextEndingInNulStaysAsCounted", [](Scratch& s) { return Stored(s, sys::regSz, std::string("a\0\0", 3), 2); },
     "0, 0 type 1 size 2"},
    {"EmptyTextStaysEmpty", [](Scratch& s) { return Stored(s, sys::regSz, std::string("\0", 1), 0); },
     "0, 0 type 1 size 0"},
    {"BinaryStaysAsCounted", [](Scratch& s) { return Stored(s, regBinary, std::string("abc\0", 4), 3); },
     "0, 0 type 3 size 3"},
    {"NumberKeepsAll32Bits",
     [](Scratch& s) {
         Set(s.key, "n", sys::regDword, "\xFF\xFF\xFF\xFF", 4);
         std::int32_t number = 0;
         std::uint32_t type = 0, size = 4;
         const std::int32_t status =
             sys::RegQueryValueExA(s.key, "n", nullptr, &type, reinterpret_cast<unsigned char*>(&number), &size);
         return Status(status) + " type " + std::to_string(type) + " " + std::to_string(number);
     },
     "0 type 4 -1"},
    {"SetReplacesTypeAndData",
     [](Scratch& s) {
         Set(s.key, "v", regBinary, std::string(100, 'x'), 100);
         return Stored(s, sys::regDword, std::string("\7\0\0\0", 4), 4);
     },
     "0, 0 type 4 size 4"},

    // Queries: the size first, a short buffer, a missing value.
    {"ShortBufferGives234AndTheSizeNeeded",
     [](Scratch& s) {
         Set(s.key, "v", sys::regSz, "hello", 6);
         unsigned char buffer[8] = {};
         std::uint32_t type = 0, size = 2;
         const std::int32_t status = sys::RegQueryValueExA(s.key, "v", nullptr, &type, buffer, &size);
         return Status(status) + " size " + std::to_string(size);
     },
     "234 size 6"},
    {"FullBufferGetsTheBytes",
     [](Scratch& s) {
         Set(s.key, "v", sys::regSz, "hello", 6);
         std::string buffer(16, '#');
         std::uint32_t size = 16;
         const std::int32_t status =
             sys::RegQueryValueExA(s.key, "v", nullptr, nullptr, reinterpret_cast<unsigned char*>(buffer.data()), &size);
         return Status(status) + " size " + std::to_string(size) + " " + buffer.substr(0, 5) + (buffer[5] ? "" : "\\0") +
                buffer[6];
     },
     "0 size 6 hello\\0#"},
    {"MissingValueGives2",
     [](Scratch& s) {
         std::uint32_t type = 0, size = 0;
         return Status(sys::RegQueryValueExA(s.key, "missing", nullptr, &type, nullptr, &size));
     },
     "2"},
    {"QueryWithAReservedWordGives87",
     [](Scratch& s) {
         std::uint32_t reserved = 0, size = 0;
         return Status(sys::RegQueryValueExA(s.key, "", &reserved, nullptr, nullptr, &size));
     },
     "87"},

    // "HKEY_CLASSES_ROOT Key" and "Merged View of HKEY_CLASSES_ROOT": the
    // view of HKEY_LOCAL_MACHINE\Software\Classes and the user's
    // HKEY_CURRENT_USER\Software\Classes. New keys and the values of a key
    // that only the machine holds go to the machine's classes.
    {"ClassesRootShowsTheMachinesClasses",
     [](Scratch& s) {
         Put(localMachine, Machine(s, "m"), "v", "machine's");
         return Text(hkeyClassesRoot, s.Path("m"), "v");
     },
     "machine's"},
    {"NewKeysAndTheirValuesGoToTheMachinesClasses",
     [](Scratch& s) {
         Put(hkeyClassesRoot, s.Path("new"), "v", "written");
         return Seen() << Text(localMachine, Machine(s, "new"), "v") << " / "
                       << Text(currentUser, Machine(s, "new"), "v");
     },
     "written / open 2"},
    // "If you write keys to a key under HKEY_CLASSES_ROOT, the system stores
    // the information under HKEY_LOCAL_MACHINE\Software\Classes."
    {"NewKeyBelowAUsersKeyGoesToTheMachinesClasses",
     [](Scratch& s) {
         Put(currentUser, Machine(s, "own"), "v", "user's");
         Put(hkeyClassesRoot, s.Path("own\\new"), "v", "written");
         return Seen() << Text(localMachine, Machine(s, "own\\new"), "v") << " / "
                       << Text(currentUser, Machine(s, "own\\new"), "v");
     },
     "written / open 2"},
    // "The user-specific settings have priority over the default settings."
    {"AUsersKeyIsReadFromTheUsersClasses",
     [](Scratch& s) {
         Put(localMachine, Machine(s, "k"), "v", "machine's");
         Put(currentUser, Machine(s, "k"), "v", "user's");
         return Text(hkeyClassesRoot, s.Path("k"), "v");
     },
     "user's", noMerge},
    {"AKeyOnlyTheUserHasIsThere",
     [](Scratch& s) {
         Put(currentUser, Machine(s, "u"), "v", "user's");
         return Text(hkeyClassesRoot, s.Path("u"), "v");
     },
     "user's", noMerge},
    // "The merged view does not include the HKEY_LOCAL_MACHINE contents of
    // duplicate subkeys."
    {"AUsersKeyHidesTheMachinesValues",
     [](Scratch& s) {
         Put(localMachine, Machine(s, "k"), "machine only", "machine's");
         Put(currentUser, Machine(s, "k"), "other", "user's");
         return Text(hkeyClassesRoot, s.Path("k"), "machine only");
     },
     "query 2", noMerge},
    // "If you write values to a key under HKEY_CLASSES_ROOT, and the key
    // already exists under HKEY_CURRENT_USER\Software\Classes, the system
    // will store the information there".
    {"ValuesOfAUsersKeyGoToTheUsersClasses",
     [](Scratch& s) {
         Put(localMachine, Machine(s, "k"), "v", "machine's");
         Put(currentUser, Machine(s, "k"), "x", "user's");
         Put(hkeyClassesRoot, s.Path("k"), "v", "written");
         return Seen() << Text(currentUser, Machine(s, "k"), "v") << " / " << Text(localMachine, Machine(s, "k"), "v");
     },
     "written / machine's", noMerge},

    // Registry Element Size Limits: key names 255 characters, value names 16,383.
    {"KeyNameOf255Characters", [](Scratch& s) { return Create(s.key, std::string(255, 'k').c_str()); },
     "0, new handle"},
    {"KeyNameOf256CharactersGives87", [](Scratch& s) { return Create(s.key, std::string(256, 'k').c_str()); },
     "87, handle 0", "Wine 8 and 10 take key names of 256 characters (Registry Element Size Limits: 255)"},
    {"KeyNameOf300CharactersGives87", [](Scratch& s) { return Open(s.key, std::string(300, 'k').c_str()); },
     "87, handle 0", "Wine 8 and 10 give 234 from its ANSI conversion (Registry Element Size Limits: 255)"},
    {"ValueNameOf16383Characters",
     [](Scratch& s) { return Status(Set(s.key, std::string(16383, 'v').c_str(), sys::regSz, "x", 2)); }, "0"},
    {"ValueNameOf16384CharactersGives87",
     [](Scratch& s) { return Status(Set(s.key, std::string(16384, 'v').c_str(), sys::regSz, "x", 2)); }, "87"},
};

class Registry : public testing::TestWithParam<Row> {};

TEST_P(Registry, AsWindowsDocumentsIt) {
    const Row& row = GetParam();
    if (row.wine && contract::UnderWine()) GTEST_SKIP() << "Wine differs: " << row.wine;
    Scratch scratch;
    ASSERT_NE(scratch.key, 0u);
    EXPECT_EQ(row.run(scratch), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Contract, Registry, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The wording of the statuses the program shows. A store held by another
// process gives 32, a file in use by another process, and says so.
struct Wording {
    std::int32_t status;
    const char* words;  // what the text must hold
    const char* wine = nullptr;
};

void PrintTo(const Wording& row, std::ostream* out) { *out << row.status; }

const Wording wordings[] = {
    {32, "another process",
     "Wine 8 and 10 word it \"Sharing violation.\" (System Error Codes 0-499: \"The process cannot access the file because "
     "it is being used by another process.\")"},
    {2, "."}, {5, "."}, {6, "."}, {87, "."}, {112, "."}, {161, "."}, {234, "."}, {1009, "."}, {1016, "."},
};

class StatusWording : public testing::TestWithParam<Wording> {};

TEST_P(StatusWording, SaysWhatWentWrong) {
    const Wording& row = GetParam();
    if (row.wine && contract::UnderWine()) GTEST_SKIP() << "Wine differs: " << row.wine;
    const std::string text = sys::ToAnsi(sys::StatusText(row.status));
    EXPECT_NE(text.find(row.words), std::string::npos) << text;
    EXPECT_EQ(text.find(std::to_string(row.status)), std::string::npos) << "a number, not a wording: " << text;
    EXPECT_NE(text.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Contract, StatusWording, testing::ValuesIn(wordings),
                         [](const testing::TestParamInfo<Wording>& info) {
                             return "Status" + std::to_string(info.param.status);
                         });

}  // namespace
