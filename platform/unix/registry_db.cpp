// registry_db.h on SQLite: keys and values in the store's file, one transaction per call.
#include "registry_db.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "status_codes.h"

namespace unixsys {

namespace {

// Roots get parent 0, a real value, so that UNIQUE(parent, folded) holds for
// them too (NULL parents would escape it).
const char* const schema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS vals(
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, folded)) WITHOUT ROWID;
INSERT OR IGNORE INTO keys VALUES
  (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),
  (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),
  (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),
  (4, 0, 'HKEY_USERS', 'HKEY_USERS');
)sql";

// What version 2 added to version 1: the settings of the system root. Keys
// below HKEY_CLASSES_ROOT moved to the machine's classes (MoveClassesRoot).
const char* const schemaSince1 = R"sql(
CREATE TABLE IF NOT EXISTS settings(
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO settings VALUES ('account', 'administrator');
PRAGMA user_version = 2;
)sql";

constexpr int schemaVersion = 2;
// Another process's write lock is waited for this long, then the call fails
// as a file in use by another process does on Windows.
constexpr int busyMilliseconds = 3000;


std::int32_t StatusOf(int rc, int systemErrno) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return 0;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return sys::statusAccessDenied;
    case SQLITE_FULL:
        return sys::statusDiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return sys::statusSharingViolation;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return sys::statusBadDb;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS) return sys::statusAccessDenied;
        if (systemErrno == ENOSPC || systemErrno == EDQUOT || systemErrno == EFBIG) return sys::statusDiskFull;
        return sys::statusRegistryIoFailed;
    default:
        return sys::statusRegistryIoFailed;
    }
}

// Resets a cached statement however the call leaves, so that it holds no
// read lock between calls.
class Reset {
public:
    explicit Reset(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Reset(const Reset&) = delete;
    Reset& operator=(const Reset&) = delete;

private:
    sqlite3_stmt* stmt_;
};

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

const std::vector<RegName>& ClassesPath() {
    static const std::vector<RegName> path = {{"Software", "SOFTWARE"}, {"Classes", "CLASSES"}};
    return path;
}

std::int32_t RegistryDb::Status(int rc) const {
    // A store SQLite could open only for reading, in WAL mode and without the
    // shared-memory file, cannot be opened at all: that is a denied write
    // (the errno of the failed open is often gone by now).
    if ((rc & 0xff) == SQLITE_CANTOPEN && sqlite3_db_readonly(db_, "main") == 1) return sys::statusAccessDenied;
    return StatusOf(rc, sqlite3_system_errno(db_));
}

std::int32_t RegistryDb::Open(const std::string& path, std::unique_ptr<RegistryDb>& out) {
    out.reset();
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::int32_t status = handle ? StatusOf(rc, sqlite3_system_errno(handle)) : sys::statusRegistryIoFailed;
        sqlite3_close(handle);
        return status;
    }
    std::unique_ptr<RegistryDb> db(new RegistryDb(handle));
    sqlite3_extended_result_codes(handle, 1);
    // A store that cannot be written stays readable: the journal mode is only
    // a wish there, and a failure to set it shows at the first write. It is
    // not waited for when another process holds a store that is in WAL mode
    // already; but a store that another process is creating this moment is
    // waited for, or this connection would write it in the old journal mode
    // and take WAL away from every process.
    db->Exec("PRAGMA journal_mode = WAL");
    struct stat file;
    const bool beingCreated = stat(path.c_str(), &file) == 0 && file.st_size == 0;
    if (beingCreated && db->JournalMode() != "wal") {
        sqlite3_busy_timeout(handle, busyMilliseconds);
        db->Exec("PRAGMA journal_mode = WAL");
    }
    db->Exec("PRAGMA synchronous = NORMAL");
    sqlite3_busy_timeout(handle, busyMilliseconds);
    if (std::int32_t status = db->EnsureSchema()) return status;
    if (std::int32_t status = db->Prepare()) return status;
    out = std::move(db);
    return 0;
}

RegistryDb::~RegistryDb() {
    for (sqlite3_stmt* stmt :
         {begin_, beginWrite_, commit_, rollback_, findKey_, insertKey_, getValue_, setValue_, getSetting_})
        sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

std::int32_t RegistryDb::Exec(const char* sql) { return Status(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }

std::string RegistryDb::JournalMode() {
    sqlite3_stmt* stmt = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return mode;
}

std::int32_t RegistryDb::EnsureSchema() {
    auto version = [this](int& value) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
        std::int32_t status = Status(rc);
        sqlite3_finalize(stmt);
        return status;
    };
    int current = 0;
    if (std::int32_t status = version(current)) return status;
    if (current == schemaVersion) return 0;
    if (current > schemaVersion) return sys::statusBadDb;  // a store of a later version
    // Another process may be creating or migrating it at the same moment:
    // check again inside the write transaction.
    if (std::int32_t status = Exec("BEGIN IMMEDIATE")) return status;
    std::int32_t status = version(current);
    if (status == 0 && current == 0) status = Exec(schema);
    if (status == 0 && current < schemaVersion) status = Exec(schemaSince1);
    if (status == 0 && current == 1) status = Prepare();
    if (status == 0 && current == 1) status = MoveClassesRoot();
    if (status == 0) status = Exec("COMMIT");
    if (status != 0) Exec("ROLLBACK");
    return status;
}

// A store of version 1 kept HKEY_CLASSES_ROOT as a tree of its own. Its keys
// and values move below HKEY_LOCAL_MACHINE\Software\Classes, which the view
// shows to every user, merged with a key of the same name that is there
// already; a value of the old tree replaces one of the same name there, since
// it is the one that programs read through HKEY_CLASSES_ROOT.
std::int32_t RegistryDb::MoveClassesRoot() {
    std::int64_t classes = 0;
    if (std::int32_t status = Descend(localMachineId, ClassesPath(), true, classes)) return status;
    return MergeKey(classesRootId, classes);
}

std::int32_t RegistryDb::MergeKey(std::int64_t from, std::int64_t into) {
    auto run = [this](const char* sql, std::int64_t a, std::int64_t b) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, a);
            sqlite3_bind_int64(stmt, 2, b);
            rc = sqlite3_step(stmt);
        }
        sqlite3_finalize(stmt);
        return Status(rc);
    };
    std::int32_t status = run(
        "INSERT INTO vals(key, name, folded, type, data) SELECT ?2, name, folded, type, data FROM vals "
        "WHERE key = ?1 ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data",
        from, into);
    if (status == 0) status = run("DELETE FROM vals WHERE key = ?1", from, 0);
    if (status != 0) return status;

    // The subkeys, listed before any of them moves.
    std::vector<std::pair<std::int64_t, std::string>> children;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT id, folded FROM keys WHERE parent = ?1", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, from);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            children.emplace_back(sqlite3_column_int64(stmt, 0),
                                  reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return Status(rc);
    for (const auto& [child, folded] : children) {
        std::int64_t there = 0;
        status = Lookup(into, folded, there);
        if (status == sys::statusFileNotFound) {
            status = run("UPDATE keys SET parent = ?2 WHERE id = ?1", child, into);
        } else if (status == 0) {
            status = MergeKey(child, there);
            if (status == 0) status = run("DELETE FROM keys WHERE id = ?1", child, 0);
        }
        if (status != 0) return status;
    }
    return 0;
}

std::int32_t RegistryDb::Prepare() {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } const statements[] = {
        {&begin_, "BEGIN"},
        {&beginWrite_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&findKey_, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2"},
        {&insertKey_, "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)"},
        {&getValue_, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2"},
        {&getSetting_, "SELECT value FROM settings WHERE name = ?1"},
        {&setValue_,
         "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
         "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data"},
    };
    for (const auto& s : statements) {
        if (*s.stmt) continue;  // prepared already, for a migration
        int rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) return Status(rc);
    }
    return 0;
}

std::int32_t RegistryDb::Lookup(std::int64_t parent, const std::string& folded, std::int64_t& id) {
    Reset reset(findKey_);
    sqlite3_bind_int64(findKey_, 1, parent);
    BindText(findKey_, 2, folded);
    int rc = sqlite3_step(findKey_);
    if (rc == SQLITE_ROW) {
        id = sqlite3_column_int64(findKey_, 0);
        return 0;
    }
    return rc == SQLITE_DONE ? sys::statusFileNotFound : Status(rc);
}

bool RegistryDb::BatchLost() const { return batch_ && sqlite3_get_autocommit(db_); }

std::int32_t RegistryDb::Begin(bool write) {
    // A batch's transaction holds the calls.
    if (batch_) return BatchLost() ? sys::statusRegistryIoFailed : 0;
    Reset reset(write ? beginWrite_ : begin_);
    return Status(sqlite3_step(write ? beginWrite_ : begin_));
}

std::int32_t RegistryDb::End(std::int32_t status) {
    if (batch_) return status;  // EndBatch decides
    if (status == 0) {
        Reset reset(commit_);
        status = Status(sqlite3_step(commit_));
    }
    if (status != 0 && !sqlite3_get_autocommit(db_)) {
        Reset reset(rollback_);
        sqlite3_step(rollback_);
    }
    return status;
}

std::int32_t RegistryDb::Descend(std::int64_t parent, const std::vector<RegName>& path, bool create,
                                 std::int64_t& id) {
    std::int64_t at = parent;
    for (const RegName& name : path) {
        std::int32_t status = Lookup(at, name.folded, at);
        if (status == sys::statusFileNotFound && create) {
            Reset reset(insertKey_);
            sqlite3_bind_int64(insertKey_, 1, at);
            BindText(insertKey_, 2, name.stored);
            BindText(insertKey_, 3, name.folded);
            status = Status(sqlite3_step(insertKey_));
            if (status == 0) at = sqlite3_last_insert_rowid(db_);
        }
        if (status != 0) return status;
    }
    id = at;
    return 0;
}

std::int32_t RegistryDb::Walk(std::int64_t parent, const std::vector<RegName>& path, bool create, std::int64_t& id) {
    if (std::int32_t status = Begin(create)) return status;
    std::int64_t at = 0;
    const std::int32_t status = End(Descend(parent, path, create, at));
    if (status == 0) id = at;
    return status;
}

std::int32_t RegistryDb::FindBoth(std::int64_t first, std::int64_t second, const std::vector<RegName>& path,
                                  std::int64_t& firstId, std::int64_t& secondId) {
    if (std::int32_t status = Begin(false)) return status;
    std::int64_t ids[2] = {0, 0};
    const std::int64_t parents[2] = {first, second};
    std::int32_t status = 0;
    for (int i = 0; i < 2 && status == 0; ++i) {
        status = Descend(parents[i], path, false, ids[i]);
        if (status == sys::statusFileNotFound) {
            ids[i] = 0;
            status = 0;
        }
    }
    status = End(status);
    if (status == 0) {
        firstId = ids[0];
        secondId = ids[1];
    }
    return status;
}

std::int32_t RegistryDb::FindKey(std::int64_t parent, const std::vector<RegName>& path, std::int64_t& id) {
    return Walk(parent, path, false, id);
}

std::int32_t RegistryDb::CreateKey(std::int64_t parent, const std::vector<RegName>& path, std::int64_t& id) {
    // An existing key needs no write lock, and opens in a store that cannot
    // be written; the write transaction walks the path anew.
    std::int32_t status = Walk(parent, path, false, id);
    return status == sys::statusFileNotFound ? Walk(parent, path, true, id) : status;
}

std::int32_t RegistryDb::GetValue(std::int64_t key, const std::string& foldedName, RegData& data) {
    Reset reset(getValue_);
    sqlite3_bind_int64(getValue_, 1, key);
    BindText(getValue_, 2, foldedName);
    int rc = sqlite3_step(getValue_);
    if (rc == SQLITE_DONE) return sys::statusFileNotFound;
    if (rc != SQLITE_ROW) return Status(rc);
    data.type = static_cast<std::uint32_t>(sqlite3_column_int64(getValue_, 0));
    const void* bytes = sqlite3_column_blob(getValue_, 1);
    const int size = sqlite3_column_bytes(getValue_, 1);
    data.bytes.assign(bytes ? static_cast<const char*>(bytes) : "", static_cast<std::size_t>(size));
    return 0;
}

std::int32_t RegistryDb::SetValue(std::int64_t key, const RegName& name, std::uint32_t type, const void* data,
                                  std::uint32_t size) {
    // One statement, so one transaction; it takes the write lock at its start.
    if (BatchLost()) return sys::statusRegistryIoFailed;
    Reset reset(setValue_);
    sqlite3_bind_int64(setValue_, 1, key);
    BindText(setValue_, 2, name.stored);
    BindText(setValue_, 3, name.folded);
    sqlite3_bind_int64(setValue_, 4, type);
    // A null pointer would bind NULL, not an empty blob.
    sqlite3_bind_blob64(setValue_, 5, size ? data : "", size, SQLITE_STATIC);
    return Status(sqlite3_step(setValue_));
}

std::int32_t RegistryDb::DeleteKey(std::int64_t key) {
    // The key and everything below it, found by walking down the parents.
    const char* const sql = R"sql(
WITH RECURSIVE below(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN below ON keys.parent = below.id)
SELECT id FROM below)sql";
    if (std::int32_t status = Begin(true)) return status;
    std::vector<std::int64_t> ids;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, key);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
    }
    sqlite3_finalize(stmt);
    std::int32_t status = rc == SQLITE_DONE ? 0 : Status(rc);
    for (const char* remove : {"DELETE FROM vals WHERE key = ?1", "DELETE FROM keys WHERE id = ?1"}) {
        for (std::size_t i = 0; status == 0 && i < ids.size(); ++i) {
            stmt = nullptr;
            rc = sqlite3_prepare_v2(db_, remove, -1, &stmt, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_int64(stmt, 1, ids[i]);
                rc = sqlite3_step(stmt);
            }
            sqlite3_finalize(stmt);
            status = rc == SQLITE_DONE ? 0 : Status(rc);
        }
    }
    return End(status);
}

std::int32_t RegistryDb::DeleteValue(std::int64_t key, const std::string& foldedName) {
    if (BatchLost()) return sys::statusRegistryIoFailed;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "DELETE FROM vals WHERE key = ?1 AND folded = ?2", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, key);
        BindText(stmt, 2, foldedName);
        rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? 0 : Status(rc);
}

std::int32_t RegistryDb::Subkeys(std::int64_t key, std::vector<std::pair<std::int64_t, std::string>>& subkeys) {
    subkeys.clear();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY folded", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, key);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            subkeys.emplace_back(sqlite3_column_int64(stmt, 0), reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? 0 : Status(rc);
}

std::int32_t RegistryDb::Values(std::int64_t key, std::vector<std::pair<std::string, RegData>>& values) {
    values.clear();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded", -1, &stmt,
                                nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, key);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            RegData data;
            data.type = static_cast<std::uint32_t>(sqlite3_column_int64(stmt, 1));
            const void* bytes = sqlite3_column_blob(stmt, 2);
            data.bytes.assign(bytes ? static_cast<const char*>(bytes) : "",
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)));
            values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), std::move(data));
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? 0 : Status(rc);
}

std::int32_t RegistryDb::BeginBatch() {
    if (batch_) return sys::statusInvalidParameter;
    if (std::int32_t status = Begin(true)) return status;
    batch_ = true;
    return 0;
}

std::int32_t RegistryDb::EndBatch(bool keep) {
    if (!batch_) return sys::statusInvalidParameter;
    batch_ = false;
    if (!keep) {
        End(sys::statusRegistryIoFailed);  // rolls back what the batch did
        return 0;
    }
    if (sqlite3_get_autocommit(db_)) return sys::statusRegistryIoFailed;  // ended by SQLite: nothing kept
    return End(0);
}

std::int32_t RegistryDb::StandardUser(bool& standard) {
    Reset reset(getSetting_);
    sqlite3_bind_text(getSetting_, 1, "account", -1, SQLITE_STATIC);
    const int rc = sqlite3_step(getSetting_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Status(rc);
    standard = rc == SQLITE_ROW &&
               std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(getSetting_, 0)), "standard") == 0;
    return 0;
}

std::int32_t RegistryDb::SetStandardUser(bool standard) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO settings VALUES ('account', ?1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, standard ? "standard" : "administrator", -1, SQLITE_STATIC);
        rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    return Status(rc);
}

}  // namespace unixsys
