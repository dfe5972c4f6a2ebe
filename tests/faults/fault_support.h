// What the fault tests share: throwaway system roots, child processes, and a
// look into a registry store's file that trusts nothing of the stand-in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

struct sqlite3;

namespace faults {

// A fresh folder (in /dev/shm, where the many syncs of the patch cost
// little), removed with everything in it at the end.
class Folder : public testsupport::TempFolder {
public:
    Folder() : TempFolder("velqor-faults", true) {}
};

using testsupport::Outcome;

// A child with VELQOR_SYSTEM_ROOT set to `root`, the desktop's folders in
// `root`.home, VELQOR_KILL_AT removed, and
// the extra environment entries ("NAME=value") given.
std::vector<std::string> ChildEnvironment(const std::string& root, const std::vector<std::string>& env);

class Child : public testsupport::ChildProcess {
public:
    Child(const std::vector<std::string>& argv, const std::string& root, const std::vector<std::string>& env = {})
        : ChildProcess(argv, ChildEnvironment(root, env)) {}
};

inline Outcome Run(const std::vector<std::string>& argv, const std::string& root,
                   const std::vector<std::string>& env = {}) {
    return Child(argv, root, env).Wait();
}

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
void MakeFolders(const std::string& path);
bool Exists(const std::string& path);
void RemoveTree(const std::string& path);
// Copies a folder's contents into another, which may exist.
void CopyTree(const std::string& from, const std::string& to);
// The names in a folder.
std::vector<std::string> Names(const std::string& folder);

// A registry store file, opened with SQLite alone.
class StoreFile {
public:
    explicit StoreFile(const std::string& path);
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    // "ok" for a sound file, else what PRAGMA integrity_check says.
    std::string Integrity();
    // Keys whose parent is missing, and values whose key is missing.
    int BrokenLinks();
    // Whether a key of the machine's classes (as HKEY_CLASSES_ROOT shows it
    // to an administrator) exists, and a text value's text (without its
    // NUL), by ASCII path and name in any letter case.
    bool HasKey(const std::string& path);
    std::optional<std::string> Text(const std::string& path, const std::string& name);

private:
    sqlite3* db_ = nullptr;
    std::optional<long long> KeyId(const std::string& key);
};

}  // namespace faults
