// The registry store's file: keys and values in SQLite, one transaction per
// call (or per batch of calls, for the registry tool's import). Knows nothing
// of handles or ANSI; registry.cpp does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace unixsys {

// A name as stored (case kept, UTF-8) and as matched (case folded, UTF-8).
struct RegName {
    std::string stored;
    std::string folded;
};

struct RegData {
    std::uint32_t type = 0;
    std::string bytes;
};

// Key ids of the predefined roots; their rows exist in every store.
// HKEY_CLASSES_ROOT holds no keys of its own: it is a view of the machine's
// and the user's Software\Classes (registry.cpp), and only stores of an
// earlier version kept keys below it, which opening them moves.
inline constexpr std::int64_t classesRootId = 1;
inline constexpr std::int64_t currentUserId = 2;
inline constexpr std::int64_t localMachineId = 3;
inline constexpr std::int64_t usersId = 4;

// Software\Classes, the path of the classes below HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER.
const std::vector<RegName>& ClassesPath();

// Every member returns a Win32 status: 0, or 2 when a key or value is missing,
// or the mapping of the SQLite failure (5, 32 when another process holds the store busy, 112, 1009, 1016).
class RegistryDb {
public:
    // Opens (creating when missing) the store at `path`; on failure `db` is
    // left null and the status says why.
    static std::int32_t Open(const std::string& path, std::unique_ptr<RegistryDb>& db);
    ~RegistryDb();
    RegistryDb(const RegistryDb&) = delete;
    RegistryDb& operator=(const RegistryDb&) = delete;

    // The id of the key at `path` below `parent`, 2 when a key is missing.
    std::int32_t FindKey(std::int64_t parent, const std::vector<RegName>& path, std::int64_t& id);
    // The same, creating the missing keys in one write transaction.
    std::int32_t CreateKey(std::int64_t parent, const std::vector<RegName>& path, std::int64_t& id);
    // The key at `path` below each of two parents, looked up in one read:
    // each id 0 where that key is missing.
    std::int32_t FindBoth(std::int64_t first, std::int64_t second, const std::vector<RegName>& path,
                          std::int64_t& firstId, std::int64_t& secondId);

    std::int32_t GetValue(std::int64_t key, const std::string& foldedName, RegData& data);
    // Replaces the value's type and data; a new value keeps `name` as given.
    std::int32_t SetValue(std::int64_t key, const RegName& name, std::uint32_t type, const void* data,
                          std::uint32_t size);

    // For the registry tool's import and export, not the registry functions:
    // removes a key with all below it and their values, in one transaction;
    std::int32_t DeleteKey(std::int64_t key);
    // removes a value (missing: 0, as the registry editor takes it);
    std::int32_t DeleteValue(std::int64_t key, const std::string& foldedName);
    // the subkeys' ids and stored names, and the values with their stored
    // names, each in the order of their folded names.
    std::int32_t Subkeys(std::int64_t key, std::vector<std::pair<std::int64_t, std::string>>& subkeys);
    std::int32_t Values(std::int64_t key, std::vector<std::pair<std::string, RegData>>& values);

    // The account the system root stands for: an administrator (the default)
    // or a standard user, who may read the machine's keys but not change them.
    std::int32_t StandardUser(bool& standard);
    std::int32_t SetStandardUser(bool standard);

    // For the registry tool's import, which changes all or nothing: every
    // call until EndBatch goes into one write transaction, taken at once
    // (another process's write lock is waited for as a call waits for it),
    // which EndBatch commits when `keep` is true and rolls back otherwise.
    std::int32_t BeginBatch();
    std::int32_t EndBatch(bool keep);

private:
    explicit RegistryDb(sqlite3* db) : db_(db) {}
    std::int32_t Prepare();
    std::int32_t EnsureSchema();
    std::int32_t Exec(const char* sql);
    // The connection's journal mode ("wal", "delete", ...), empty when it cannot be read.
    std::string JournalMode();
    std::int32_t Status(int rc) const;
    std::int32_t Lookup(std::int64_t parent, const std::string& folded, std::int64_t& id);
    std::int32_t Walk(std::int64_t parent, const std::vector<RegName>& path, bool create, std::int64_t& id);
    // Walk's steps inside a transaction that the caller holds.
    std::int32_t Descend(std::int64_t parent, const std::vector<RegName>& path, bool create, std::int64_t& id);
    std::int32_t Begin(bool write);
    // SQLite ends a transaction by itself after some failures (a full disk):
    // a batch's calls must not go on outside it.
    bool BatchLost() const;
    // Commits when `status` is 0, else rolls back; the status of the two.
    std::int32_t End(std::int32_t status);
    std::int32_t MoveClassesRoot();
    std::int32_t MergeKey(std::int64_t from, std::int64_t into);

    sqlite3* db_;
    bool batch_ = false;  // inside BeginBatch's transaction
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* beginWrite_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* findKey_ = nullptr;
    sqlite3_stmt* insertKey_ = nullptr;
    sqlite3_stmt* getValue_ = nullptr;
    sqlite3_stmt* setValue_ = nullptr;
    sqlite3_stmt* getSetting_ = nullptr;
};

}  // namespace unixsys
