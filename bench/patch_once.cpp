// One patch in a fresh process on the system root given by VELQOR_SYSTEM_ROOT,
// timed inside the process; prints the microseconds.
//   patch_once velqor UT_FOLDER UT2003_FOLDER   a whole patch on the stand-in store
//   patch_once sqlite                           the same twelve writes made directly with SQLite
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "patch/registrations.h"
#include "platform.h"
#include "patch/patch.h"
#include "unix.h"

namespace {

using Clock = std::chrono::steady_clock;

// The same rows the store keeps: a key per name below its parent, a value per
// folded name, one transaction per write.
struct Direct {
    sqlite3* db = nullptr;
    sqlite3_stmt *findKey = nullptr, *addKey = nullptr, *setValue = nullptr;
};

// Opened and prepared before the clock starts, as the store is by the
// window's first status report.
bool OpenDirect(Direct& d) {
    if (sqlite3_open(unixsys::RegistryStorePath().c_str(), &d.db) != SQLITE_OK) return false;
    sqlite3_exec(d.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3* db = d.db;
    sqlite3_stmt*& findKey = d.findKey;
    sqlite3_stmt*& addKey = d.addKey;
    sqlite3_stmt*& setValue = d.setValue;
    sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent=? AND folded=?", -1, &findKey, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)", -1, &addKey, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO vals(key, name, folded, type, data) VALUES(?, ?, ?, 1, ?) "
                       "ON CONFLICT(key, folded) DO UPDATE SET type=excluded.type, data=excluded.data",
                       -1, &setValue, nullptr);
    return findKey && addKey && setValue;
}

bool DirectWrites(Direct& d, const std::u16string& utFolder, const std::u16string& ut2003Folder) {
    sqlite3* db = d.db;
    sqlite3_stmt *findKey = d.findKey, *addKey = d.addKey, *setValue = d.setValue;
    std::vector<RegistryWrite> writes = UnrealRegistration(utFolder).Writes();
    for (RegistryWrite& w : Ut2k3Registration(ut2003Folder).Writes()) writes.push_back(w);
    bool ok = true;
    for (const RegistryWrite& write : writes) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // HKEY_CLASSES_ROOT's keys are written to the machine's classes.
        sqlite3_int64 key = 3;  // HKEY_LOCAL_MACHINE
        std::string path = "Software\\Classes\\" + sys::ToAnsi(write.key) + "\\";
        for (std::size_t from = 0, at; (at = path.find('\\', from)) != std::string::npos; from = at + 1) {
            std::string name = path.substr(from, at - from);
            std::string folded = unixsys::Utf8(unixsys::FoldCase(sys::FromAnsi(name)));
            sqlite3_bind_int64(findKey, 1, key);
            sqlite3_bind_text(findKey, 2, folded.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(findKey) == SQLITE_ROW) {
                key = sqlite3_column_int64(findKey, 0);
            } else {
                sqlite3_bind_int64(addKey, 1, key);
                sqlite3_bind_text(addKey, 2, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(addKey, 3, folded.c_str(), -1, SQLITE_TRANSIENT);
                ok = ok && sqlite3_step(addKey) == SQLITE_DONE;
                sqlite3_reset(addKey);
                key = sqlite3_last_insert_rowid(db);
            }
            sqlite3_reset(findKey);
        }
        std::string name = sys::ToAnsi(write.valueName);
        std::string folded = unixsys::Utf8(unixsys::FoldCase(write.valueName));
        std::string data = sys::ToAnsi(write.value) + '\0';
        sqlite3_bind_int64(setValue, 1, key);
        sqlite3_bind_text(setValue, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(setValue, 3, folded.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(setValue, 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(setValue) == SQLITE_DONE;
        sqlite3_reset(setValue);
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    Clock::time_point start;
    bool ok = true;
    if (mode == "velqor" && argc == 4) {
        std::u16string ut = sys::FromAnsi(argv[2]), ut2003 = sys::FromAnsi(argv[3]);
        // The status report reads the store before any click, as the window's Load does.
        patch::ReadStatus();
        start = Clock::now();
        const patch::PatchResult result = patch::RunPatch(ut, ut2003);
        // The undo lines follow the headline; the headline is what counts here.
        ok = result.message == std::vector<std::u16string>{u"Well Done!"} &&
             patch::ReadStatus().statut2k3 == u"ut2k3:// = ut2003.exe";
    } else if (mode == "sqlite" && argc == 4) {
        Direct direct;
        if (!OpenDirect(direct)) return 1;
        std::u16string ut = sys::FromAnsi(argv[2]), ut2003 = sys::FromAnsi(argv[3]);
        start = Clock::now();
        ok = DirectWrites(direct, ut, ut2003);
    } else {
        std::fprintf(stderr, "usage: patch_once velqor|sqlite UT_FOLDER UT2003_FOLDER\n");
        return 64;
    }
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    std::printf("%lld\n", static_cast<long long>(micros));
    return ok ? 0 : 1;
}
