// File copy, all or nothing. The copy is written into a temporary file beside
// the destination and renamed into place, so a copy that fails or is killed
// never stands under the destination's name (the patch takes an existing
// handler file as installed). The temporary file has a random name, is created
// exclusively (a planted file or symbolic link under that name is never
// written through) and stays locked until it has been renamed, so that what a
// killed copy left can be told from a copy in progress and removed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/hex_text.h"
#include "platform.h"
#include "unix.h"

namespace sys {

namespace {

constexpr char temporaryMark[] = ".velqor-copy-";

[[noreturn]] void Fail(int error, const std::u16string& path) {
    switch (error) {
        case ENOENT: throw Error(errPathNotFound, u"Path not found: " + path);
        case EACCES:
        case EPERM:
        case EROFS: throw Error(errPermissionDenied, u"Permission denied: " + path);
        case ENOSPC: throw Error(errDiskFull, u"Disk full: " + path);
        default: throw Error(errPathFileAccess, u"Path/File access error: " + path + u": " + unixsys::Utf16(std::strerror(error)));
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { if (fd_ >= 0) close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void reset(int fd) { if (fd_ >= 0) close(fd_); fd_ = fd; }
    int get() const { return fd_; }
    int release() { int fd = fd_; fd_ = -1; return fd; }
private:
    int fd_;
};

std::string RandomSuffix() {
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        throw Error(errPathFileAccess, u"Path/File access error: no random numbers for a temporary file name");
    }
    return HexText(bytes, sizeof bytes);
}

bool SameFile(int fd, const std::string& path) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// A new, locked temporary file beside `to`; its name goes to `temporary`.
// -1, with the errno in `error`, when none can be made.
int CreateTemporary(const std::string& to, std::string& temporary, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = to + temporaryMark + RandomSuffix();
        Descriptor out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            if (errno == EEXIST) continue;
            error = errno;
            return -1;
        }
        // Another patch that clears leftovers may have taken it between the
        // create and the lock: then it is gone, and a new name is tried.
        if (flock(out.get(), LOCK_EX | LOCK_NB) == 0 && SameFile(out.get(), temporary)) return out.release();
    }
    error = EEXIST;
    return -1;
}

}  // namespace

void FileCopy(const std::u16string& source, const std::u16string& destination) {
    const std::string from = unixsys::HostPath(ToAnsi(source));
    const std::string to = unixsys::HostPath(ToAnsi(destination));

    Descriptor in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (in.get() < 0 || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in.get() >= 0 || errno == ENOENT) throw Error(errFileNotFound, u"File not found: " + source);
        Fail(errno, source);
    }

    std::string temporary;
    int error = 0;
    Descriptor out(CreateTemporary(to, temporary, error));
    if (out.get() < 0) Fail(error, destination);
    auto fail = [&](int error) {
        if (SameFile(out.get(), temporary)) unlink(temporary.c_str());
        Fail(error, destination);
    };

    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(in.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) fail(errno);
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) fail(errno);
            done += w;
        }
    }
    if (fchmod(out.get(), st.st_mode & 07777) != 0 || fsync(out.get()) != 0) fail(errno);
    // Renamed while still locked, so that no one takes it for a leftover.
    if (rename(temporary.c_str(), to.c_str()) != 0) fail(errno);
    if (close(out.release()) != 0) Fail(errno, destination);
}

bool ReadWholeFile(const std::u16string& path, std::string& bytes) {
    const std::string host = unixsys::HostPath(ToAnsi(path));
    Descriptor in(open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0 && errno == ENOENT) return false;
    struct stat st;
    if (in.get() < 0) Fail(errno == ELOOP ? EPERM : errno, path);
    if (fstat(in.get(), &st) != 0) Fail(errno, path);
    if (!S_ISREG(st.st_mode)) throw Error(errPathFileAccess, u"Path/File access error: " + path + u" is not a file");
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(in.get(), buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) Fail(errno, path);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

void WriteWholeFile(const std::u16string& path, const std::string& bytes) {
    const std::string to = unixsys::HostPath(ToAnsi(path));
    std::string temporary;
    int error = 0;
    Descriptor out(CreateTemporary(to, temporary, error));
    if (out.get() < 0) Fail(error, path);
    auto fail = [&](int error) {
        if (SameFile(out.get(), temporary)) unlink(temporary.c_str());
        Fail(error, path);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t w = write(out.get(), bytes.data() + done, bytes.size() - done);
        if (w < 0) fail(errno);
        done += static_cast<std::size_t>(w);
    }
    if (fchmod(out.get(), 0644) != 0 || fsync(out.get()) != 0) fail(errno);
    if (rename(temporary.c_str(), to.c_str()) != 0) fail(errno);
    if (close(out.release()) != 0) Fail(errno, path);
}

void CheckCanCopyTo(const std::u16string& destination) {
    const std::string to = unixsys::HostPath(ToAnsi(destination));
    std::string temporary;
    int error = 0;
    Descriptor probe(CreateTemporary(to, temporary, error));
    if (probe.get() >= 0) {
        unlink(temporary.c_str());  // still locked: no other patch takes it for a leftover meanwhile
        return;
    }
    // Said in the system's words, as Windows would say it.
    if (error == EACCES || error == EPERM || error == EROFS) throw Error(errPermissionDenied, StatusText(statusAccessDenied));
    if (error == ENOSPC || error == EDQUOT) throw Error(errDiskFull, StatusText(statusDiskFull));
    if (error == ENOENT || error == ENOTDIR) throw Error(errPathNotFound, StatusText(statusPathNotFound));
    throw Error(errPathFileAccess, unixsys::Utf16(std::strerror(error)));
}

void RemoveUnfinishedCopies(const std::u16string& destination) {
    const std::string to = unixsys::HostPath(ToAnsi(destination));
    const std::size_t slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
    const std::string prefix = to.substr(slash == std::string::npos ? 0 : slash + 1) + temporaryMark;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;  // nothing there to remove
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat named;
        if (fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(named.st_mode)) {
            unlinkat(dirFd, name.c_str(), 0);  // the link itself, never what it names
            continue;
        }
        if (!S_ISREG(named.st_mode)) continue;
        Descriptor leftover(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat open;
        // A copy in progress holds its lock; a killed one holds none.
        if (leftover.get() < 0 || flock(leftover.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (fstat(leftover.get(), &open) == 0 && open.st_ino == named.st_ino && open.st_dev == named.st_dev &&
            fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == open.st_ino) {
            unlinkat(dirFd, name.c_str(), 0);
        }
    }
    closedir(dir);
}

}  // namespace sys
