// unix.h's files written whole beside their destination: the handler copy
// (file_copy.cpp) and the desktop's files (desktop.cpp). The temporary file
// has a random name, is created exclusively without following a link (a
// planted file or symbolic link under that name is never written through),
// and stays locked until it has been renamed, so that what a writer that was
// ended midway left can be told from a write in progress and removed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/hex_text.h"
#include "unix.h"

namespace unixsys {

namespace {

constexpr std::size_t suffixDigits = 16;

bool SameFile(int fd, int dirFd, const char* name) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsTemporaryName(std::string_view name, std::string_view fileName, std::string_view mark) {
    if (name.size() != fileName.size() + mark.size() + suffixDigits) return false;
    if (name.substr(0, fileName.size()) != fileName || name.substr(fileName.size(), mark.size()) != mark) return false;
    for (char c : name.substr(fileName.size() + mark.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

int CreateTemporaryBeside(const std::string& path, std::string_view mark, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[suffixDigits / 2] = {};
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
            errno = EIO;
            return -1;
        }
        temporary = path + std::string(mark) + sys::HexText(bytes, sizeof bytes);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // One who clears leftovers may have taken it between the create and
        // the lock: then it is gone, and a new name is tried.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, AT_FDCWD, temporary.c_str())) return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool IsTemporaryOf(int fd, const std::string& temporary) { return SameFile(fd, AT_FDCWD, temporary.c_str()); }

void RemoveLeftoversBeside(const std::string& path, std::string_view mark) {
    DIR* dir = opendir(FolderOf(path).c_str());
    if (dir == nullptr) return;  // nothing there to remove
    const std::string fileName = NameOf(path);
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, fileName, mark)) continue;
        struct stat named;
        if (fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(named.st_mode)) {
            unlinkat(dirFd, entry->d_name, 0);  // the link itself, never what it names
            continue;
        }
        if (!S_ISREG(named.st_mode)) continue;
        const int leftover = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (leftover < 0) continue;
        // A write in progress holds its lock; one that was ended holds none.
        if (flock(leftover, LOCK_EX | LOCK_NB) == 0 && SameFile(leftover, dirFd, entry->d_name)) {
            unlinkat(dirFd, entry->d_name, 0);
        }
        close(leftover);
    }
    closedir(dir);
}

}  // namespace unixsys
