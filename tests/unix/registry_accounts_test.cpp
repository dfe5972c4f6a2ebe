// Whom the stand-in's system root stands for, and stores of an earlier
// version: a standard user reads the machine's keys and may change only his
// own; a store that kept HKEY_CLASSES_ROOT as a tree of its own opens with
// every key and value in the machine's classes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform.h"
#include "registry_db.h"
#include "temp_root.h"
#include "tool_process.h"

namespace {

using sys::HKey;
using sys::hkeyClassesRoot;
using sys::hkeyCurrentUser;
using sys::hkeyLocalMachine;

std::int32_t Set(HKey key, const char* name, const std::string& text) {
    return sys::RegSetValueExA(key, name, 0, sys::regSz, reinterpret_cast<const unsigned char*>(text.c_str()),
                               static_cast<std::uint32_t>(text.size() + 1));
}

// The text of a value, or "open N" / "query N" for a status.
std::string Text(HKey root, const std::string& path, const char* name) {
    HKey key = 0;
    if (std::int32_t status = sys::RegOpenKeyA(root, path.c_str(), &key)) return "open " + std::to_string(status);
    char buffer[256] = {};
    std::uint32_t size = sizeof buffer;
    const std::int32_t status =
        sys::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<unsigned char*>(buffer), &size);
    sys::RegCloseKey(key);
    return status ? "query " + std::to_string(status) : std::string(buffer);
}

void Put(HKey root, const std::string& path, const char* name, const std::string& text) {
    HKey key = 0;
    ASSERT_EQ(sys::RegCreateKeyA(root, path.c_str(), &key), 0) << path;
    ASSERT_EQ(Set(key, name, text), 0) << path;
    sys::RegCloseKey(key);
}

// This process's system root made to stand for a standard user while it lives.
class AsStandardUser {
public:
    AsStandardUser() { Switch(true); }
    ~AsStandardUser() { Switch(false); }

private:
    static void Switch(bool standard) {
        std::unique_ptr<unixsys::RegistryDb> db;
        ASSERT_EQ(unixsys::RegistryDb::Open(ProcessRoot().StorePath(), db), 0);
        ASSERT_EQ(db->SetStandardUser(standard), 0);
    }
};

// "status" of a create, with what a value written through the new handle gave.
std::string CreateAndSet(HKey root, const std::string& path) {
    HKey key = 0xBAD;
    const std::int32_t status = sys::RegCreateKeyA(root, path.c_str(), &key);
    if (status != 0) return "create " + std::to_string(status) + (key == 0 ? ", handle 0" : ", handle left set");
    const std::int32_t set = Set(key, "v", "new");
    sys::RegCloseKey(key);
    return "create 0, set " + std::to_string(set);
}

TEST(StandardUser, ReadsTheMachinesKeysAndChangesOnlyHisOwn) {
    Put(hkeyLocalMachine, "Software\\Classes\\Accounts\\machine", "v", "machine's");
    Put(hkeyCurrentUser, "Software\\Classes\\Accounts\\own", "v", "user's");
    Put(hkeyLocalMachine, "Software\\Accounts", "v", "machine's");
    const AsStandardUser standard;
    const struct {
        const char* what;
        std::function<std::string()> run;
        std::string expected;
    } rows[] = {
        {"a machine's key read through HKEY_CLASSES_ROOT",
         [] { return Text(hkeyClassesRoot, "Accounts\\machine", "v"); }, "machine's"},
        {"a machine's key read directly", [] { return Text(hkeyLocalMachine, "Software\\Accounts", "v"); },
         "machine's"},
        // The key opens, as Windows grants what the user may have; the write is refused.
        {"a value of a machine's key through HKEY_CLASSES_ROOT",
         [] { return CreateAndSet(hkeyClassesRoot, "Accounts\\machine"); }, "create 0, set 5"},
        {"a value of a machine's key directly", [] { return CreateAndSet(hkeyLocalMachine, "Software\\Accounts"); },
         "create 0, set 5"},
        {"a new key through HKEY_CLASSES_ROOT goes to the machine's",
         [] { return CreateAndSet(hkeyClassesRoot, "Accounts\\new"); }, "create 5, handle 0"},
        {"a new machine's key", [] { return CreateAndSet(hkeyLocalMachine, "Software\\Accounts\\new"); },
         "create 5, handle 0"},
        {"a value of his own key through HKEY_CLASSES_ROOT",
         [] {
             const std::string written = CreateAndSet(hkeyClassesRoot, "Accounts\\own");
             return written + " / " + Text(hkeyCurrentUser, "Software\\Classes\\Accounts\\own", "v");
         },
         "create 0, set 0 / new"},
        {"a new key of his own", [] { return CreateAndSet(hkeyCurrentUser, "Software\\Classes\\Accounts\\mine"); },
         "create 0, set 0"},
        {"the machine's values are as they were",
         [] {
             const std::string machine = Text(hkeyLocalMachine, "Software\\Classes\\Accounts\\machine", "v");
             return machine + " / " + Text(hkeyLocalMachine, "Software\\Accounts\\new", "v");
         },
         "machine's / open 2"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.run(), row.expected) << row.what;
}

// A store as version 1 of the stand-in made it: HKEY_CLASSES_ROOT a tree of
// its own, next to an unrelated HKEY_LOCAL_MACHINE\Software\Classes.
void MakeVersion1Store(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql = R"sql(
PRAGMA journal_mode = WAL;
CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,
  UNIQUE(parent, folded));
CREATE TABLE vals(key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL, type INTEGER NOT NULL,
  data BLOB NOT NULL, PRIMARY KEY(key, folded)) WITHOUT ROWID;
INSERT INTO keys VALUES (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'), (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),
  (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'), (4, 0, 'HKEY_USERS', 'HKEY_USERS');
-- HKEY_CLASSES_ROOT\unreal\shell\open\command, HKEY_CLASSES_ROOT\Both\Old, a value of the root itself
INSERT INTO keys VALUES (10, 1, 'unreal', 'UNREAL'), (11, 10, 'shell', 'SHELL'), (12, 11, 'open', 'OPEN'),
  (13, 12, 'command', 'COMMAND'), (14, 1, 'Both', 'BOTH'), (15, 14, 'Old', 'OLD');
INSERT INTO vals VALUES (10, '', '', 1, CAST('URL:UT2003' || char(0) AS BLOB)),
  (13, '', '', 1, CAST('c:\ut2003\System\UT2003.exe "%1"' || char(0) AS BLOB)),
  (14, 'a', 'A', 1, CAST('from the classes root' || char(0) AS BLOB)),
  (1, 'top', 'TOP', 1, CAST('on the root' || char(0) AS BLOB));
-- HKEY_LOCAL_MACHINE\Software\Classes\Both\Machine, with values of its own
INSERT INTO keys VALUES (20, 3, 'Software', 'SOFTWARE'), (21, 20, 'Classes', 'CLASSES'), (22, 21, 'Both', 'BOTH'),
  (23, 22, 'Machine', 'MACHINE');
INSERT INTO vals VALUES (22, 'a', 'A', 1, CAST('from the machine' || char(0) AS BLOB)),
  (22, 'b', 'B', 1, CAST('machine alone' || char(0) AS BLOB));
PRAGMA user_version = 1;
)sql";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string Get(const TempRoot& root, const std::string& key, const std::string& name) {
    std::string output;
    RunTool(root.Path(), {"get", key, name}, &output);
    return output.empty() ? output : output.substr(0, output.size() - 1);
}

TEST(EarlierStore, OpensWithEveryKeyInTheMachinesClasses) {
    TempRoot root;
    MakeVersion1Store(root.StorePath());
    // Two processes open it at once: one migrates, the other finds it done.
    ToolProcess first(root.Path(), {ToolPath(), "get", "unreal", ""});
    ToolProcess second(root.Path(), {ToolPath(), "get", "both", "a"});
    EXPECT_EQ(first.Wait(), 0) << first.Output();
    EXPECT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_EQ(first.Output(), "URL:UT2003\n");
    EXPECT_EQ(second.Output(), "from the classes root\n");

    const struct {
        const char* key;
        const char* name;
        const char* text;
    } kept[] = {
        {"unreal\\shell\\open\\command", "", "c:\\ut2003\\System\\UT2003.exe \"%1\""},
        {"HKLM\\Software\\Classes\\unreal\\shell\\open\\command", "", "c:\\ut2003\\System\\UT2003.exe \"%1\""},
        // A key in both trees is one key now: the classes root's value wins,
        // the machine's other values and both subkeys stay.
        {"HKLM\\Software\\Classes\\Both", "a", "from the classes root"},
        {"Both", "b", "machine alone"},
        {"HKLM\\Software\\Classes", "top", "on the root"},
    };
    for (const auto& k : kept) EXPECT_EQ(Get(root, k.key, k.name), k.text) << k.key << " [" << k.name << "]";
    std::string output;
    for (const char* key : {"Both\\Old", "Both\\Machine"}) EXPECT_EQ(RunTool(root.Path(), {"has", key}), 0) << key;
    EXPECT_EQ(RunTool(root.Path(), {"user"}, &output), 0);
    EXPECT_EQ(output, "administrator\n");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(root.StorePath().c_str(), &db), SQLITE_OK);
    auto scalar = [db](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        const std::int64_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return value;
    };
    EXPECT_EQ(scalar("PRAGMA user_version"), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM keys WHERE parent = 1"), 0) << "keys left below the classes root";
    EXPECT_EQ(scalar("SELECT count(*) FROM vals WHERE key = 1"), 0) << "values left on the classes root";
    // The roots, the classes root's six keys and the machine's four, the two Both as one.
    EXPECT_EQ(scalar("SELECT count(*) FROM keys"), 4 + 6 + 4 - 1) << "a key lost or doubled";
    sqlite3_close(db);
}

// A store of a later version than this program knows is not touched.
TEST(EarlierStore, ALaterStoreIsRefused) {
    TempRoot root;
    MakeVersion1Store(root.StorePath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(root.StorePath().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version = 3", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string output;
    EXPECT_EQ(RunTool(root.Path(), {"get", "unreal", ""}, &output), 1);
    EXPECT_EQ(output, "open status 1009\n");
}

// velqor-reg names keys as Windows' reg tool does, and shows and sets whom
// the system root stands for.
TEST(RegistryTool, RootsAndTheAccount) {
    TempRoot root;
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string output;
    } steps[] = {
        {{"user"}, 0, "administrator\n"},
        {{"set", "HKLM\\Software\\Classes\\ut2k3", "", "machine"}, 0, ""},
        {{"user", "standard"}, 0, ""},
        {{"user"}, 0, "standard\n"},
        {{"set", "HKEY_LOCAL_MACHINE\\Software\\Classes\\ut2k3", "", "changed"}, 1, "set status 5\n"},
        {{"set", "ut2k3\\Shell", "", "open"}, 1, "create status 5\n"},
        {{"set", "hkcu\\Software\\Classes\\ut2k3", "", "user's"}, 0, ""},
        {{"get", "ut2k3"}, 0, "user's\n"},
        {{"get", "HKCR\\ut2k3"}, 0, "user's\n"},
        {{"get", "HKLM\\Software\\Classes\\ut2k3"}, 0, "machine\n"},
        {{"has", "HKEY_CURRENT_USER\\Software\\Classes\\ut2k3"}, 0, ""},
        {{"has", "HKU\\Software"}, 1, ""},
        {{"get", "HKEY_CURRENT_CONFIG\\x"}, 64, ""},
        {{"user", "root"}, 64, ""},
        {{"user", "administrator"}, 0, ""},
        {{"set", "ut2k3\\Shell", "", "open"}, 0, ""},
        {{"get", "HKLM\\Software\\Classes\\ut2k3\\Shell"}, 0, "open\n"},
    };
    for (const auto& step : steps) {
        std::string output;
        std::string command;
        for (const std::string& arg : step.args) command += arg + " ";
        EXPECT_EQ(RunTool(root.Path(), step.args, &output), step.exit) << command;
        EXPECT_EQ(output, step.output) << command;
    }
}

// A registry file as the tool reads it: UTF-16LE with a byte-order mark.
void WriteRegFile(const std::string& path, const std::string& ascii) {
    std::string bytes = "\xff\xfe";
    for (char c : ascii) bytes += {c, '\0'};
    std::ofstream(path, std::ios::binary) << bytes;
}

// Both trees that an import may change, as the tool exports them.
std::string Exported(const TempRoot& root) {
    std::string all, output;
    for (const char* key : {"HKCU\\Software", "HKLM\\Software"}) {
        const std::string file = root.Path() + "/exported.reg";
        EXPECT_EQ(RunTool(root.Path(), {"export", key, file}, &output), 0) << key << ": " << output;
        std::ifstream in(file, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

// An import whose file fails at a later line changes nothing, whatever the
// lines before it changed (a key removed, a value set, removed, written over
// several lines, a key made): both trees export byte for byte as before, and
// the tool names the line that failed and why. A standard user's writes to
// the machine's keys fail with 5, names over Windows' limits with 87.
TEST(RegistryTool, AnImportThatFailsAtALaterLineChangesNothing) {
    const std::string changes =
        "Windows Registry Editor Version 5.00\r\n"
        "; lines 3 to 13 change the user's classes\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Classes\\old]\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Classes\\ut2k3]\r\n"
        "@=\"changed\"\r\n"
        "\"gone\"=-\r\n"
        "\"new\"=hex(2):25,00,53,00,79,00,\\\r\n"
        "  73,00,\\\r\n"
        "  00,00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Classes\\made]\r\n"
        "@=dword:00000001\r\n"
        "\r\n";
    const std::string machine = "[HKEY_LOCAL_MACHINE\\Software\\Classes\\ut2k3]\r\n";
    const struct {
        const char* what;
        bool standard;  // the system root stands for a standard user
        std::string failing;
        std::string output;
    } cases[] = {
        {"a standard user makes a machine's key", true, "[HKEY_LOCAL_MACHINE\\Software\\Classes\\ut2k3\\new]\r\n",
         "line 15: create status 5\n"},
        {"a standard user sets a machine's value", true, machine + "\"kept\"=\"changed\"\r\n",
         "line 16: set status 5\n"},
        {"a standard user removes a machine's value", true, machine + "\"kept\"=-\r\n",
         "line 16: delete status 5\n"},
        {"a standard user removes a machine's key", true, "[-HKEY_LOCAL_MACHINE\\Software\\Classes\\ut2k3]\r\n",
         "line 15: delete status 5\n"},
        {"a key name of 300 characters", false, "[HKEY_CURRENT_USER\\Software\\" + std::string(300, 'k') + "]\r\n",
         "line 15: create status 87\n"},
        {"a value name of 16,384 characters", false,
         "[HKEY_CURRENT_USER\\Software\\Classes\\ut2k3]\r\n\"" + std::string(16384, 'v') + "\"=\"x\"\r\n",
         "line 16: set status 87\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot root;
        const std::vector<std::vector<std::string>> setup = {
            {"set", "HKCU\\Software\\Classes\\old\\below", "v", "old"},
            {"set", "HKCU\\Software\\Classes\\ut2k3", "", "before"},
            {"set", "HKCU\\Software\\Classes\\ut2k3", "gone", "here"},
            {"set", "HKLM\\Software\\Classes\\ut2k3", "kept", "machine's"},
        };
        std::string output;
        for (const auto& args : setup) ASSERT_EQ(RunTool(root.Path(), args, &output), 0) << output;
        if (c.standard) ASSERT_EQ(RunTool(root.Path(), {"user", "standard"}, &output), 0) << output;
        const std::string before = Exported(root);
        const std::string file = root.Path() + "/import.reg";
        WriteRegFile(file, changes + c.failing);

        const testsupport::Outcome import =
            testsupport::Run({ToolPath(), "import", file}, {"VELQOR_SYSTEM_ROOT=" + root.Path()});
        EXPECT_EQ(import.exitCode, 1);
        EXPECT_EQ(import.out, c.output);
        const std::string line = c.output.substr(0, c.output.find(':'));
        EXPECT_NE(import.err.find(file + ": " + line + ": "), std::string::npos) << import.err;
        EXPECT_NE(import.err.find("nothing was imported"), std::string::npos) << import.err;
        EXPECT_TRUE(Exported(root) == before) << "the store was changed";
    }

    // Without a failing line, every change is kept.
    TempRoot root;
    std::string output;
    ASSERT_EQ(RunTool(root.Path(), {"set", "HKCU\\Software\\Classes\\old", "v", "old"}, &output), 0) << output;
    ASSERT_EQ(RunTool(root.Path(), {"set", "HKCU\\Software\\Classes\\ut2k3", "gone", "here"}, &output), 0) << output;
    const std::string file = root.Path() + "/import.reg";
    WriteRegFile(file, changes + "[-HKEY_CURRENT_USER\\Software\\Classes\\never]\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Classes\\made]\r\n\"absent\"=-\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Classes\\empty]\r\n");
    // It says what it put back, key by key, and in which system root.
    const testsupport::Outcome import =
        testsupport::Run({ToolPath(), "import", file}, {"VELQOR_SYSTEM_ROOT=" + root.Path()});
    EXPECT_EQ(import.exitCode, 0) << import.err;
    EXPECT_EQ(import.out, "velqor-reg: imported " + file + " into the system root " + root.Path() + ":\n"
                          "  [-HKEY_CURRENT_USER\\Software\\Classes\\old] removed, with all below it\n"
                          "  [HKEY_CURRENT_USER\\Software\\Classes\\ut2k3] set @, \"new\"; removed \"gone\"\n"
                          "  [HKEY_CURRENT_USER\\Software\\Classes\\made] set @\n"
                          "  [-HKEY_CURRENT_USER\\Software\\Classes\\never] was not there\n"
                          "  [HKEY_CURRENT_USER\\Software\\Classes\\made] not there to remove \"absent\"\n"
                          "  [HKEY_CURRENT_USER\\Software\\Classes\\empty] the key is there\n");
    EXPECT_EQ(RunTool(root.Path(), {"has", "HKCU\\Software\\Classes\\old"}), 1);
    EXPECT_EQ(Get(root, "ut2k3", ""), "changed");
    EXPECT_EQ(RunTool(root.Path(), {"get", "ut2k3", "gone"}, &output), 1);
    EXPECT_EQ(Get(root, "ut2k3", "new"), "hex(2):25,53,79,73,00");
    EXPECT_EQ(Get(root, "made", ""), "1");
}

}  // namespace
