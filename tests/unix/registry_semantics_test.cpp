// The registry functions on a fresh store, as Windows behaves: names matched
// without regard to case, nested create, the default value, the two-phase
// query and the status codes the program sees.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

#include "platform.h"
#include "temp_root.h"

namespace {

using sys::hkeyClassesRoot;
using sys::HKey;

// The predefined handles are 32-bit numbers with the top bit set. Going through a signed 32-bit
// integer extends that bit, so with 64-bit pointers 0x80000001 becomes 0xFFFFFFFF80000001; a plain
// widening would leave the upper half zero and give a different handle.
const HKey currentUser = static_cast<HKey>(static_cast<std::intptr_t>(std::int32_t(0x80000001u)));
const HKey localMachine = static_cast<HKey>(static_cast<std::intptr_t>(std::int32_t(0x80000002u)));

// Returns an open handle that the caller must close. A failure is recorded but does not stop the
// test, since a function that returns a value cannot use ASSERT; the caller then goes on with
// whatever handle came back.
HKey Create(const char* path, HKey root = hkeyClassesRoot) {
    HKey key = 0;
    EXPECT_EQ(sys::RegCreateKeyA(root, path, &key), 0) << path;
    EXPECT_NE(key, 0u) << path;
    return key;
}

// The size passed is exactly bytes.size(), so a terminating NUL is counted only if the caller put
// it in the string: std::string("text", 5) sends five bytes with the NUL, while a plain "abc"
// sends three.
std::int32_t Set(HKey key, const char* name, std::uint32_t type, const std::string& bytes) {
    return sys::RegSetValueExA(key, name, 0, type, reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<std::uint32_t>(bytes.size()));
}

// What a two-phase query gave. When the size phase fails, bytes stays empty and status holds that
// first error.
struct Read {
    std::int32_t status = -1;
    std::uint32_t type = 0;
    std::string bytes;
};

// The two phases the program uses: size first, then the data.
Read Query(HKey key, const char* name) {
    Read read;
    std::uint32_t size = 0;
    read.status = sys::RegQueryValueExA(key, name, nullptr, &read.type, nullptr, &size);
    if (read.status != 0) return read;
    // The filler makes a short copy visible: a byte that the second call reports but does not
    // write stays 0x55 and fails the caller's comparison.
    read.bytes.assign(size, '\x55');
    std::uint32_t type = 0;
    // Here size goes in as the buffer's capacity and comes out as the number of bytes delivered.
    // The checks below demand that both phases agree on type and size, which holds as long as
    // nobody writes the value in between.
    read.status = sys::RegQueryValueExA(key, name, nullptr, &type,
                                        reinterpret_cast<unsigned char*>(read.bytes.data()), &size);
    EXPECT_EQ(type, read.type);
    EXPECT_EQ(size, read.bytes.size());
    return read;
}

// A read-only look into the store's file.
std::string StoredName(const char* table, const std::string& folded) {
    sqlite3* db = nullptr;
    std::string name = "<none>";
    if (sqlite3_open_v2(ProcessRoot().StorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // A table name cannot be a bound parameter, so it is joined into the text; the folded name
        // is bound. The search ignores the parent key, so a test should ask for a folded name that
        // occurs once in the whole store.
        const std::string sql = std::string("SELECT name FROM ") + table + " WHERE folded = ?1";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, folded.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    // Also reached after a failed open, because SQLite usually hands back a connection even then,
    // and it has to be released.
    sqlite3_close(db);
    return name;
}

// Each case creates one spelling and opens another. The cases share one store, so a name expected
// to be missing, such as Names\Two, must not be created by another case.
TEST(RegistrySemantics, KeyNamesMatchWithoutRegardToCase) {
    // ANSI is Windows-1252: \xC9 É, \xE9 é, \xFF ÿ, \x9F Ÿ, \x8A Š, \x9A š.
    struct Case {
        const char* created;
        const char* opened;
        std::int32_t status;
    } const cases[] = {
        {"Names\\Alpha", "names\\ALPHA", 0},
        {"Names\\\xC9t\xE9", "NAMES\\\xE9T\xC9", 0},
        {"Names\\\xFFx", "names\\\x9FX", 0},  // a pair outside Latin-1
        {"Names\\\x9A", "Names\\\x8A", 0},
        {"Names\\\xC9", "Names\\E", 2},  // folding is not stripping accents
        {"Names\\Deep\\er\\est", "names\\DEEP\\er", 0},
        {"Names\\Deep\\er\\est", "Names\\deep\\ER\\EST", 0},
        {"Names\\Trail\\", "Names\\Trail", 0},
        {"Names\\One", "Names\\Two", 2},
        {"Names\\One", "Names\\One\\Two", 2},
        {"Names\\One", "Nameless\\One", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.created) + " / " + c.opened);
        EXPECT_EQ(sys::RegCloseKey(Create(c.created)), 0);
        // Starts non-zero so that the check below proves a failed open resets the handle to 0 and
        // does not merely leave it untouched.
        HKey key = 0xBAD;
        EXPECT_EQ(sys::RegOpenKeyA(hkeyClassesRoot, c.opened, &key), c.status);
        EXPECT_EQ(key != 0, c.status == 0);
        if (key) {
            EXPECT_EQ(sys::RegCloseKey(key), 0);
        }
    }
}

// Two handles reach one key through different spellings. The second create and the second write
// must find the existing rows, and the spelling in the store must remain that of the first call.
TEST(RegistrySemantics, CreateOpensAnExistingKeyAndKeepsTheFirstSpelling) {
    HKey first = Create("Spelled\\MiXeD\\\xC9t\xE9");
    ASSERT_EQ(Set(first, "Mode", sys::regDword, std::string("\1\0\0\0", 4)), 0);
    HKey again = Create("SPELLED\\mixed\\\xE9T\xC9");
    // The same key: the value written through one handle is there through the other.
    ASSERT_EQ(Set(again, "MODE", sys::regSz, std::string("text", 5)), 0);
    Read read = Query(first, "mode");
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.type, sys::regSz);
    EXPECT_EQ(read.bytes, std::string("text", 5));
    EXPECT_EQ(StoredName("keys", "MIXED"), "MiXeD");
    EXPECT_EQ(StoredName("keys", "\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\xA9");  // UTF-8 in the file
    // The second write used "MODE" and replaced the data, yet the name keeps its first spelling.
    EXPECT_EQ(StoredName("vals", "MODE"), "Mode");
    sys::RegCloseKey(first);
    sys::RegCloseKey(again);
}

TEST(RegistrySemantics, ValuesComeBackAsStored) {
    struct Case {
        const char* written;  // the value name when written
        const char* read;     // and when read
        std::uint32_t type;
        std::string bytes;
        // Empty means "same as bytes". Only the unterminated text differs: three bytes "abc" go in
        // and four come back, with the NUL. The type 0x7FFF1234 case shows that other types get no
        // such byte.
        std::string back = "";  // when it differs from bytes
    } const cases[] = {
        {"", nullptr, sys::regSz, std::string("open", 5)},  // the default value, either name
        {nullptr, "", sys::regSz, std::string("open", 5)},
        {"Count", "COUNT", sys::regDword, std::string("\x2A\0\0\0", 4)},
        {"All", "all", sys::regDword, std::string("\xFF\xFF\xFF\xFF", 4)},
        // The NUL after the counted text is kept, as Windows keeps it.
        {"NoNul", "nonul", sys::regSz, "abc", std::string("abc", 4)},
        {"Inner", "inner", sys::regSz, std::string("ab\0cd", 6)},
        {"Empty", "EMPTY", sys::regSz, ""},
        {"Binary", "binary", 3, std::string("\0\x01\xFF\0", 4)},
        {"Odd", "odd", 0x7FFF1234, "xyz"},
        {"\xC9l\xE8ve", "\xE9L\xC8VE", sys::regSz, std::string("\xE9", 2)},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written ? c.written : "(null)");
        // The index gives each case a key of its own, Values\0, Values\1 and so on, so the two
        // default-value cases cannot pass on each other's data.
        HKey key = Create(("Values\\" + std::to_string(index++)).c_str());
        EXPECT_EQ(Set(key, c.written, c.type, c.bytes), 0);
        Read read = Query(key, c.read);
        EXPECT_EQ(read.status, 0);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.bytes, c.back.empty() ? c.bytes : c.back);
        sys::RegCloseKey(key);
    }
}

TEST(RegistrySemantics, SetReplacesTypeAndData) {
    HKey key = Create("Replaced");
    ASSERT_EQ(Set(key, "v", 3, std::string(100, 'x')), 0);
    // The new data is shorter, 4 bytes after 100, and the name differs in case, so leftover bytes
    // or a second value beside the first would show up in the query.
    ASSERT_EQ(Set(key, "V", sys::regDword, std::string("\7\0\0\0", 4)), 0);
    Read read = Query(key, "v");
    EXPECT_EQ(read.type, sys::regDword);
    EXPECT_EQ(read.bytes, std::string("\7\0\0\0", 4));
    sys::RegCloseKey(key);
}

TEST(RegistrySemantics, QueryReportsSizeAndRefusesAShortBuffer) {
    HKey key = Create("Query");
    ASSERT_EQ(Set(key, "text", sys::regSz, std::string("hello", 6)), 0);
    struct Case {
        std::uint32_t buffer;  // 0: no buffer, only the size
        std::int32_t status;
        bool copied;
    } const cases[] = {
        {0, 0, false},
        {6, 0, true},
        {64, 0, true},
        {5, sys::statusMoreData, false},
        {1, sys::statusMoreData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer);
        std::string buffer(64, '#');
        // size goes in as the stated capacity, and the call overwrites it. With 5 stated for the 6
        // bytes of "hello" and its NUL, the status is statusMoreData and size comes back as 6.
        std::uint32_t type = 0, size = c.buffer;
        unsigned char* data = c.buffer ? reinterpret_cast<unsigned char*>(buffer.data()) : nullptr;
        EXPECT_EQ(sys::RegQueryValueExA(key, "TEXT", nullptr, &type, data, &size), c.status);
        EXPECT_EQ(size, 6u);  // needed or copied: the data's size
        EXPECT_EQ(type, sys::regSz);
        if (c.copied) {
            // Seven characters are compared for six bytes of data: the '#' after the NUL proves
            // that nothing was written past the value, even when the stated capacity was 64.
            EXPECT_EQ(buffer.substr(0, 7), std::string("hello\0#", 7));
        }
    }
    // Type and size may be left out where they are not needed.
    char buffer[8] = {};
    std::uint32_t size = sizeof buffer;
    // With every output left out, the call is a plain test of whether the value exists.
    EXPECT_EQ(sys::RegQueryValueExA(key, "text", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(sys::RegQueryValueExA(key, "text", nullptr, nullptr, reinterpret_cast<unsigned char*>(buffer), &size), 0);
    EXPECT_STREQ(buffer, "hello");

    // A missing value leaves the type alone: the program relies on that.
    std::uint32_t type = 77;
    size = 0;
    EXPECT_EQ(sys::RegQueryValueExA(key, "missing", nullptr, &type, nullptr, &size), sys::statusFileNotFound);
    EXPECT_EQ(type, 77u);
    sys::RegCloseKey(key);
}

// Opening the key itself gives back the handle passed in, which stays the
// caller's to close once; creating it gives a handle of its own.
TEST(RegistrySemantics, EmptySubkeyOpensTheKeyItself) {
    HKey key = Create("Itself");
    // An empty string and a null pointer must both mean the key itself.
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        HKey same = 0;
        ASSERT_EQ(sys::RegOpenKeyA(key, empty, &same), 0);
        EXPECT_EQ(same, key);
        HKey own = 0;
        ASSERT_EQ(sys::RegCreateKeyA(key, empty, &own), 0);
        ASSERT_NE(own, 0u);
        EXPECT_NE(own, key);
        // Written through the new handle and read through the old one, which shows that two
        // different handles refer to the same key.
        ASSERT_EQ(Set(own, "through", sys::regSz, std::string("x", 2)), 0);
        EXPECT_EQ(Query(key, "through").status, 0);
        EXPECT_EQ(sys::RegCloseKey(own), 0);
    }
    EXPECT_EQ(Query(key, "through").status, 0);  // still open
    EXPECT_EQ(sys::RegCloseKey(key), 0);
    // The opens in the loop returned this same handle without adding a reference, so a single
    // close ends it and a second one is refused.
    EXPECT_EQ(sys::RegCloseKey(key), sys::statusInvalidHandle);
    HKey root = 0;
    EXPECT_EQ(sys::RegOpenKeyA(hkeyClassesRoot, "", &root), 0);
    EXPECT_EQ(root, hkeyClassesRoot);
}

// Each key is created below one root, then looked up below that root and below others. A hit under
// the wrong root would mean that the roots share a tree.
TEST(RegistrySemantics, PredefinedRootsAreSeparate) {
    sys::RegCloseKey(Create("Roots\\OnlyInUser", currentUser));
    sys::RegCloseKey(Create("Roots\\OnlyInMachine", localMachine));
    struct Case {
        HKey root;
        const char* path;
        std::int32_t status;
    } const cases[] = {
        {currentUser, "roots\\onlyinuser", 0},      {hkeyClassesRoot, "Roots\\OnlyInUser", 2},
        {localMachine, "Roots\\OnlyInUser", 2},     {localMachine, "ROOTS\\ONLYINMACHINE", 0},
        {hkeyClassesRoot, "Roots\\OnlyInMachine", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HKey key = 0;
        EXPECT_EQ(sys::RegOpenKeyA(c.root, c.path, &key), c.status);
        if (key) sys::RegCloseKey(key);
    }
}

TEST(RegistrySemantics, HandleErrors) {
    // A stale handle to a key that still exists, so the refusals below come from the handle and
    // not from a missing key. The cases need the next Create to return a different number, or this
    // one would be valid again.
    HKey closed = Create("Handles");
    ASSERT_EQ(sys::RegCloseKey(closed), 0);
    HKey open = Create("Handles");
    HKey out = 0xBAD;
    // For the reserved argument it is the non-null pointer that gets refused with 87, although the
    // word it points to is 0.
    std::uint32_t reserved = 0, type = 0, size = 0;
    struct Case {
        const char* what;
        // The calls are stored and run later in the loop, in table order. Closing the root comes
        // early, and the opens further down still use that root.
        std::function<std::int32_t()> call;
        std::int32_t status;
    } const cases[] = {
        {"close 0", [] { return sys::RegCloseKey(0); }, sys::statusInvalidHandle},
        {"close a root", [] { return sys::RegCloseKey(hkeyClassesRoot); }, 0},
        {"close twice", [&] { return sys::RegCloseKey(closed); }, sys::statusInvalidHandle},
        {"close a made-up handle", [] { return sys::RegCloseKey(0x7FFF0004); }, sys::statusInvalidHandle},
        {"query through a closed handle",
         [&] { return sys::RegQueryValueExA(closed, "", nullptr, &type, nullptr, &size); }, sys::statusInvalidHandle},
        {"query through 0", [&] { return sys::RegQueryValueExA(0, "", nullptr, &type, nullptr, &size); },
         sys::statusInvalidHandle},
        {"set through a closed handle", [&] { return Set(closed, "", sys::regSz, std::string("", 1)); },
         sys::statusInvalidHandle},
        {"query with a reserved word",
         [&] { return sys::RegQueryValueExA(open, "", &reserved, &type, nullptr, &size); }, 87},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.status) << c.what;

    // A failed open or create leaves the handle at 0.
    struct OpenCase {
        const char* what;
        std::function<std::int32_t()> call;
        std::int32_t status;
    } const opens[] = {
        {"open a missing key", [&] { return sys::RegOpenKeyA(hkeyClassesRoot, "Handles\\None", &out); },
         sys::statusFileNotFound},
        {"open below 0", [&] { return sys::RegOpenKeyA(0, "x", &out); }, sys::statusInvalidHandle},
        {"open below a closed handle", [&] { return sys::RegOpenKeyA(closed, "x", &out); },
         sys::statusInvalidHandle},
        {"create below a made-up handle", [&] { return sys::RegCreateKeyA(0x7FFF0004, "x", &out); },
         sys::statusInvalidHandle},
        {"a path that starts with a backslash", [&] { return sys::RegCreateKeyA(hkeyClassesRoot, "\\x", &out); },
         161},
    };
    for (const OpenCase& c : opens) {
        // Reset before each call, since the previous case has left 0 here and would hide a call
        // that does not touch the handle.
        out = 0xBAD;
        EXPECT_EQ(c.call(), c.status) << c.what;
        EXPECT_EQ(out, 0u) << c.what;
    }
    // No default value was ever stored, as the set through the closed handle was refused. "Not
    // found" instead of "invalid handle" therefore shows that the handle itself is still good.
    EXPECT_EQ(Query(open, "").status, sys::statusFileNotFound);  // the open one still works
    EXPECT_EQ(sys::RegCloseKey(open), 0);
}

}  // namespace
