/*
 * Gives the fault tests their file helpers, the environment of their child processes and a reader
 * for a registry store's SQLite file. StoreFile queries the tables itself: it finds a key by
 * walking its names down from a root row, then reads the value by that key's id. The tests can so
 * check what a killed or refused patch left behind without going through the registry functions
 * that wrote it.
 */
#include "fault_support.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace faults {

std::vector<std::string> ChildEnvironment(const std::string& root, const std::vector<std::string>& env) {
    // A desktop that xdg-open detects: "Well Done!" then holds no note on what
    // xdg-open's generic mode cannot open. Each root has a desktop of its own
    // beside it: an entry left by another root's patch would be named.
    std::vector<std::string> all = {"VELQOR_SYSTEM_ROOT=" + root, "VELQOR_KILL_AT", "XDG_CURRENT_DESKTOP=GNOME",
                                    "XDG_DATA_HOME=" + root + ".home/data",
                                    "XDG_CONFIG_HOME=" + root + ".home/config"};
    // The bare VELQOR_KILL_AT above asks for its removal. The caller's entries go last, so that a
    // test's own VELQOR_KILL_AT=5 comes after that.
    all.insert(all.end(), env.begin(), env.end());
    return all;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened gives the same empty string as an empty one; a caller that must
    // tell them apart asks Exists first.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

void MakeFolders(const std::string& path) { fs::create_directories(path); }

bool Exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    // Takes a single file as well as a folder, and a path already gone is no error.
    fs::remove_all(path, ignored);
}

void CopyTree(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    // A folder that cannot be opened gives an empty list. Directory order is unspecified, hence
    // the sort: tests compare whole lists.
    for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

StoreFile::StoreFile(const std::string& path) {
    // Without SQLITE_OPEN_CREATE a missing store is an error here, not a new empty database that
    // would pass the integrity check.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the store " + path + ": " + sqlite3_errmsg(db_));
    }
    sqlite3_busy_timeout(db_, 10000);
}

StoreFile::~StoreFile() { sqlite3_close(db_); }

namespace {

// Runs a query; each row's columns joined by "|", rows by newlines.
std::string Query(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts = {},
                  const std::vector<long long>& numbers = {}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        return std::string("error: ") + sqlite3_errmsg(db);
    }
    // Numbers take the first parameters and texts the ones after them, so in KeyId the parent id
    // is ?1 and the folded name ?2, though the call lists the text first.
    int index = 1;
    for (long long number : numbers) sqlite3_bind_int64(stmt, index++, number);
    for (const std::string& text : texts) sqlite3_bind_text(stmt, index++, text.c_str(), -1, SQLITE_TRANSIENT);
    std::string rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!rows.empty()) rows += "\n";
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (c) rows += "|";
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            rows.append(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
        }
    }
    // An error midway replaces the rows gathered so far, so callers need to test only the "error"
    // prefix. The message is read before the finalize, while it still belongs to the failed step.
    if (rc != SQLITE_DONE) rows = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rows;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string StoreFile::Integrity() { return Query(db_, "PRAGMA integrity_check"); }

int StoreFile::BrokenLinks() {
    // Adds three counts: keys without their parent, values without their key, and root rows 1 to 4
    // that are absent. One orphan value and one absent root without subkeys give 0 + 1 + 1 = 2.
    const std::string orphans = Query(db_,
                                      "SELECT (SELECT count(*) FROM keys k WHERE k.parent <> 0 AND NOT EXISTS"
                                      " (SELECT 1 FROM keys p WHERE p.id = k.parent))"
                                      " + (SELECT count(*) FROM vals v WHERE NOT EXISTS"
                                      " (SELECT 1 FROM keys k WHERE k.id = v.key))"
                                      " + (SELECT 4 - count(*) FROM keys WHERE id BETWEEN 1 AND 4 AND parent = 0)");
    // atoi would turn an error text into 0, which means no broken links; -1 keeps a failed query
    // from passing as a sound store.
    return orphans.rfind("error", 0) == 0 ? -1 : std::atoi(orphans.c_str());
}

std::optional<long long> StoreFile::KeyId(const std::string& key) {
    // What the patch writes under HKEY_CLASSES_ROOT lands in the machine's classes.
    long long id = 3;  // HKEY_LOCAL_MACHINE
    const std::string path = "Software\\Classes\\" + key;
    std::size_t from = 0;
    while (from < path.size()) {
        std::size_t end = path.find('\\', from);
        if (end == std::string::npos) end = path.size();
        // One query for each name: unreal\shell takes four steps, SOFTWARE, CLASSES, UNREAL and
        // SHELL, each found id being the parent of the next. A name without a row ends the walk.
        const std::string found =
            Query(db_, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2", {Upper(path.substr(from, end - from))}, {id});
        if (found.empty() || found.rfind("error", 0) == 0) return std::nullopt;
        id = std::atoll(found.c_str());
        from = end + 1;
    }
    return id;
}

bool StoreFile::HasKey(const std::string& path) { return KeyId(path).has_value(); }

std::optional<std::string> StoreFile::Text(const std::string& path, const std::string& name) {
    std::optional<long long> key = KeyId(path);
    if (!key) return std::nullopt;
    // Steps the statement itself because Query gives "" both for no row and for an empty text, and
    // "URL Protocol" is a value whose text is empty.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2", -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, *key);
    // SQLITE_TRANSIENT makes SQLite copy the text, since the string from Upper is gone after this
    // statement.
    sqlite3_bind_text(stmt, 2, Upper(name).c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::string> text;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, 1));
        std::string data(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
        // The stored bytes include the NUL, so "open" is kept as 5 bytes and returned as 4. Data
        // without a NUL is returned whole.
        text = data.substr(0, data.find('\0'));
    }
    sqlite3_finalize(stmt);
    return text;
}

}  // namespace faults
