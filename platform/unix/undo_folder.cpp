// UndoFolder and IsAdministrator on the stand-in. The system root stands for
// the computer, and its store says whether for an administrator or a
// standard user; the accounts are the host's. A folder that no other account
// can change is one that this process's user (or root) owns, as it does every
// folder above it, and that no other may write: above it a folder that others
// may write is taken only with its sticky bit, which keeps them from renaming
// what is not theirs.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform.h"
#include "registry_db.h"
#include "unix.h"

namespace sys {

bool IsAdministrator() {
    std::unique_ptr<unixsys::RegistryDb> db;
    if (unixsys::RegistryDb::Open(unixsys::RegistryStorePath(), db) != 0) return false;
    bool standard = true;
    return db->StandardUser(standard) == 0 && !standard;
}

namespace {

// The account's folder below c:\users: its login name where that is a plain
// one, else its number.
std::string AccountName() {
    const char* user = std::getenv("USER");
    std::string name = user ? user : "";
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') name.clear();
    }
    if (name.empty() || name[0] == '.') name = "uid-" + std::to_string(geteuid());
    return name;
}

[[noreturn]] void Unsafe(const std::string& folder, const std::string& why) {
    throw Error(errPermissionDenied, u"The folder " + unixsys::Utf16(folder) +
                                         u", where Velqor keeps what a patch replaces, could be changed by another "
                                         u"account of this computer: " +
                                         unixsys::Utf16(why) +
                                         u". Velqor does not use it: look at it, and give it back its rights or move it "
                                         u"elsewhere, then patch again.");
}

// Why a folder on the way could be changed by another account, or nothing.
// `last`: the folder itself, which no other account may write at all.
void Check(const std::string& folder, bool last) {
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
        throw Error(errPathFileAccess, u"Could not look at the folder " + unixsys::Utf16(folder) + u": " +
                                           unixsys::Utf16(std::strerror(errno)));
    }
    if (S_ISLNK(st.st_mode)) Unsafe(folder, "it is a symbolic link, which Velqor does not follow");
    if (!S_ISDIR(st.st_mode)) Unsafe(folder, "it is not a folder");
    if (st.st_uid != geteuid() && st.st_uid != 0) {
        Unsafe(folder, "it belongs to another account (user " + std::to_string(st.st_uid) + ")");
    }
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersWrite && (last || (st.st_mode & S_ISVTX) == 0)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        Unsafe(folder, std::string("other accounts may write it (mode ") + mode + ")");
    }
}

}  // namespace

std::u16string UndoFolder(bool machine, bool make) {
    const std::u16string windows =
        machine ? u"c:\\ProgramData\\Velqor" : u"c:\\users\\" + unixsys::Utf16(AccountName()) + u"\\AppData\\Local\\Velqor";
    char resolved[PATH_MAX];
    const std::string root = realpath(unixsys::SystemRoot().c_str(), resolved) ? resolved : unixsys::SystemRoot();
    // The folders above the system root, as they are.
    for (std::size_t at = root.find('/', 1);; at = root.find('/', at + 1)) {
        Check(at == std::string::npos ? root : root.substr(0, at), false);
        if (at == std::string::npos) break;
    }
    // Then each one below it, made where it is missing: the account's own
    // folders for this account alone.
    const std::string host = unixsys::HostPath(windows);
    const std::string below = host.compare(0, root.size() + 1, root + "/") == 0 ? host.substr(root.size() + 1) : "";
    if (below.empty()) Unsafe(host, "it does not lie in the system root " + root);
    std::string folder = root;
    int depth = 0;  // drive_c is 1, users 2, the account's own 3
    for (std::size_t from = 0; from < below.size();) {
        ++depth;
        std::size_t end = below.find('/', from);
        if (end == std::string::npos) end = below.size();
        const std::string name = below.substr(from, end - from);
        folder += "/" + name;
        from = end + 1;
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                throw Error(errPathFileAccess, u"Could not look at the folder " + unixsys::Utf16(folder) + u": " +
                                                   unixsys::Utf16(std::strerror(errno)));
            }
            if (!make) return {};
            const bool own = !machine && depth >= 3;
            if (mkdir(folder.c_str(), own ? 0700 : 0755) != 0 && errno != EEXIST) {
                throw Error(errPathFileAccess, u"Could not make the folder " + unixsys::Utf16(folder) +
                                                   u", where Velqor keeps what a patch replaces: " +
                                                   unixsys::Utf16(std::strerror(errno)));
            }
        }
        Check(folder, end >= below.size());
    }
    return windows;
}

}  // namespace sys
