// The store shared between processes and under failure: two writers at once,
// writers killed mid-write, a store that cannot be written, and one that is
// not a store at all. Each test has a system root of its own and drives
// registry_tool in it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "temp_root.h"
#include "tool_process.h"

namespace {

// A direct look into a store's file.
class StoreFile {
public:
    explicit StoreFile(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ADD_FAILURE() << path;
    }
    ~StoreFile() { sqlite3_close(db_); }

    // The first column of the first row as text; "<none>" without a row.
    std::string Scalar(const std::string& sql, const std::string& bind = "") {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
        if (!bind.empty()) sqlite3_bind_text(stmt, 1, bind.c_str(), -1, SQLITE_TRANSIENT);
        std::string result = "<none>";
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const void* blob = sqlite3_column_blob(stmt, 0);
            result.assign(blob ? static_cast<const char*>(blob) : "", sqlite3_column_bytes(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return result;
    }

    std::set<std::string> Column(const std::string& sql) {
        std::set<std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const void* blob = sqlite3_column_blob(stmt, 0);
            rows.emplace(blob ? static_cast<const char*>(blob) : "", sqlite3_column_bytes(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return rows;
    }

    // What must hold after any crash: SQLite's own check, and no key or value
    // whose key is missing.
    void ExpectConsistent() {
        EXPECT_EQ(Scalar("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM keys k WHERE k.parent <> 0 AND "
                         "NOT EXISTS (SELECT 1 FROM keys p WHERE p.id = k.parent)"),
                  "0");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM vals v WHERE NOT EXISTS (SELECT 1 FROM keys k WHERE k.id = v.key)"),
                  "0");
    }

private:
    sqlite3* db_ = nullptr;
};

// A number as SQLite's hex() shows its four little-endian bytes.
std::string DwordHex(std::uint32_t n) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", n & 0xFF, n >> 8 & 0xFF, n >> 16 & 0xFF, n >> 24);
    return hex;
}

TEST(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
    TempRoot root;
    constexpr int count = 3000;
    ToolProcess a(root.Path(), {ToolPath(), "write", "a", std::to_string(count)});
    ToolProcess b(root.Path(), {ToolPath(), "write", "b", std::to_string(count)});
    ASSERT_EQ(a.Wait(), 0) << a.Output();
    ASSERT_EQ(b.Wait(), 0) << b.Output();

    StoreFile store(root.StorePath());
    store.ExpectConsistent();
    EXPECT_EQ(store.Scalar("PRAGMA journal_mode"), "wal");  // readers never wait for a writer
    const std::set<std::string> written = store.Column("SELECT name || '=' || hex(data) FROM vals");
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < count; ++i) {
            const std::string expected = std::string(prefix) + "-" + std::to_string(i) + "=" + DwordHex(i);
            ASSERT_TRUE(written.count(expected)) << expected;
        }
    }
    EXPECT_EQ(written.size(), 2u * count);
}

// The chain keys of round `prefix`-i that are complete down to c, and those
// whose value was written.
struct Chains {
    std::set<std::string> complete, valued, started;
};

Chains ReadChains(StoreFile& store) {
    // HKEY_CLASSES_ROOT\Chains, in the machine's classes.
    const std::string chains =
        "(SELECT c.id FROM keys s JOIN keys l ON l.parent = s.id AND l.folded = 'CLASSES' "
        "JOIN keys c ON c.parent = l.id AND c.folded = 'CHAINS' WHERE s.parent = 3 AND s.folded = 'SOFTWARE')";
    const std::string c = "FROM keys r JOIN keys a ON a.parent = r.id AND a.folded = 'A' "
                          "JOIN keys b ON b.parent = a.id AND b.folded = 'B' "
                          "JOIN keys c ON c.parent = b.id AND c.folded = 'C' WHERE r.parent = " + chains;
    Chains result;
    result.started = store.Column("SELECT name FROM keys WHERE parent = " + chains);
    result.complete = store.Column("SELECT r.name " + c);
    result.valued = store.Column("SELECT r.name " + c +
                                 " AND EXISTS (SELECT 1 FROM vals v WHERE v.key = c.id AND v.folded = 'DONE' "
                                 "AND v.data = CAST('yes' || char(0) AS BLOB))");
    return result;
}

TEST(RegistryProcesses, AWriterKilledMidWriteLeavesEveryFinishedCall) {
    TempRoot root;
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(2, 80);
    std::string output;
    ASSERT_EQ(RunTool(root.Path(), {"set", "Before\\Kills", "v", "written"}, &output), 0) << output;
    int finishedRounds = 0;
    for (int run = 0; run < 25; ++run) {
        const std::string prefix = "r" + std::to_string(run);
        ToolProcess writer(root.Path(), {ToolPath(), "chains", prefix});
        // Every other run counts its delay from the writer's first finished
        // round, so that a slow start (a loaded machine, a sanitizer) cannot
        // leave every kill before the first call.
        if (run % 2) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (writer.OutputSoFar().find('\n') == std::string::npos && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        writer.Kill();
        ASSERT_EQ(writer.Wait(), -SIGKILL) << writer.Output();

        // The writer printed each round after its last call had returned.
        const std::string& output = writer.Output();
        std::vector<std::string> reported;
        for (std::size_t from = 0, end; (end = output.find('\n', from)) != std::string::npos; from = end + 1)
            reported.push_back(prefix + "-" + output.substr(from, end - from));
        finishedRounds += static_cast<int>(reported.size());

        StoreFile store(root.StorePath());
        store.ExpectConsistent();
        Chains chains = ReadChains(store);
        EXPECT_EQ(chains.started, chains.complete) << "a key chain was created in part";
        for (const std::string& name : reported) EXPECT_TRUE(chains.valued.count(name)) << name << " was lost";
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(finishedRounds, 0) << "no writer got as far as one round: the kills tested nothing";
    EXPECT_EQ(RunTool(root.Path(), {"set", "After\\Kills", "v", "written"}, &output), 0) << output;
    EXPECT_EQ(RunTool(root.Path(), {"get", "after\\kills", "v"}, &output), 0);
    EXPECT_EQ(output, "written\n");
}

// Runs a script in a mount namespace of its own; it prints "mounted" once
// its setup worked. False when this machine does not allow that (not root).
bool RunMounted(const TempRoot& root, const std::string& setup, const std::string& commands, std::string& output) {
    const std::string script = "mount --make-rprivate / && " + setup + " && echo mounted && " + commands;
    ToolProcess shell(root.Path(), {"unshare", "--mount", "sh", "-c", script});
    shell.Wait();
    output = shell.Output();
    if (output.compare(0, 8, "mounted\n") != 0) return false;
    output.erase(0, 8);
    return true;
}

TEST(RegistryProcesses, AStoreThatCannotBeWritten) {
    const std::string tool = "\"$REGISTRY_TOOL\" ";
    struct Case {
        const char* what;
        std::string setup;
        std::string commands;
        std::string expected;
    } const cases[] = {
        {"read-only store file",
         "mount --bind \"$VELQOR_SYSTEM_ROOT/registry.db\" \"$VELQOR_SYSTEM_ROOT/registry.db\" && "
         "mount -o remount,ro,bind \"$VELQOR_SYSTEM_ROOT/registry.db\"",
         tool + "get Before v; " + tool + "set before v changed; " + tool + "set New v x",
         // Existing keys still open and values read; writes are denied.
         "before\nset status 5\ncreate status 5\n"},
        {"read-only system root",
         "mount --bind \"$VELQOR_SYSTEM_ROOT\" \"$VELQOR_SYSTEM_ROOT\" && "
         "mount -o remount,ro,bind \"$VELQOR_SYSTEM_ROOT\"",
         tool + "get Before v; " + tool + "set New v x",
         // SQLite cannot read a WAL store without its shared-memory file.
         "open status 5\ncreate status 5\n"},
        {"full disk",
         "cp -a \"$VELQOR_SYSTEM_ROOT/registry.db\" /tmp/velqor-full-disk-$$ && "
         "mount -t tmpfs -o size=256k tmpfs \"$VELQOR_SYSTEM_ROOT\" && "
         "mv /tmp/velqor-full-disk-$$ \"$VELQOR_SYSTEM_ROOT/registry.db\"",
         tool + "fill Before big 1000000; " + tool + "get Before v; " + tool + "set Before v after && " + tool +
             "get before V",
         // The failed write leaves the store as it was, and usable.
         "set status 112\nbefore\nafter\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot root;
        std::string output;
        ASSERT_EQ(RunTool(root.Path(), {"set", "Before", "v", "before"}, &output), 0) << output;
        if (!RunMounted(root, c.setup, c.commands, output))
            GTEST_SKIP() << "needs a mount namespace (root): " << output;
        EXPECT_EQ(output, c.expected);
    }
}

TEST(RegistryProcesses, AStoreThatIsNoStoreGivesAStatus) {
    struct Case {
        const char* what;
        void (*spoil)(const std::string& path);
        const char* expected;
    } const cases[] = {
        {"not a database",
         [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(8192, '\x5A'); },
         "open status 1009\ncreate status 1009\n"},
        {"pages overwritten",
         [](const std::string& path) {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekg(0, std::ios::end);
             const std::streamoff size = file.tellg();
             file.seekp(4096);
             file << std::string(static_cast<std::size_t>(size - 4096), '\xFF');
         },
         "open status 1009\ncreate status 1009\n"},
        {"a folder in its place", [](const std::string& path) { std::filesystem::create_directory(path); },
         "open status 1016\ncreate status 1016\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot root;
        std::string output;
        if (std::string(c.what) != "a folder in its place") {
            ASSERT_EQ(RunTool(root.Path(), {"write", "w", "200"}, &output), 0) << output;
        }
        c.spoil(root.StorePath());
        std::string all;
        EXPECT_EQ(RunTool(root.Path(), {"get", "Race\\Own\\w", "w-0"}, &output), 1);
        all += output;
        EXPECT_EQ(RunTool(root.Path(), {"set", "Race\\Own\\w", "new", "x"}, &output), 1);
        all += output;
        EXPECT_EQ(all, c.expected);
    }
}

// Another process holding the store: a writer's lock leaves reading alone
// (WAL), so the main window can read at once; a write waits a few seconds and
// then fails with the status of a file in use by another process. An
// exclusive lock makes reads wait and fail the same way.
TEST(RegistryProcesses, AStoreHeldByAnotherProcess) {
    struct Case {
        const char* kind;
        std::string reads;   // the output of "get" and "open" of existing keys
        std::string writes;  // the output of "set" on an existing and a new key
    } const cases[] = {
        {"write", "before\n", "set status 32\ncreate status 32\n"},
        {"exclusive", "open status 32\n", "create status 32\ncreate status 32\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempRoot root;
        std::string output;
        ASSERT_EQ(RunTool(root.Path(), {"set", "Before", "v", "before"}, &output), 0) << output;
        ToolProcess holder(root.Path(), {ToolPath(), "hold", c.kind});
        for (int i = 0; i < 500 && holder.OutputSoFar().find("held") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(holder.OutputSoFar(), "held\n");

        RunTool(root.Path(), {"get", "before", "V"}, &output);
        EXPECT_EQ(output, c.reads);

        const auto start = std::chrono::steady_clock::now();
        std::string writes, one;
        RunTool(root.Path(), {"set", "Before", "v", "changed"}, &one);
        writes += one;
        RunTool(root.Path(), {"set", "New", "v", "x"}, &one);
        writes += one;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(writes, c.writes);
        // Each refused call waited for the lock first, and not without end.
        EXPECT_GE(seconds, 2 * 2.5);
        EXPECT_LT(seconds, 60);

        // Once the holder is gone, the store works as before.
        holder.Kill();
        holder.Wait();
        EXPECT_EQ(RunTool(root.Path(), {"set", "Before", "v", "after"}, &output), 0) << output;
        EXPECT_EQ(RunTool(root.Path(), {"get", "before", "v"}, &output), 0);
        EXPECT_EQ(output, "after\n");
    }
}

}  // namespace
