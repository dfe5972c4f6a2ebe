// File copy, all or nothing. The copy is written into a temporary file beside
// the destination and renamed into place, so a copy that fails or is killed
// never stands under the destination's name (the patch takes an existing
// handler file as installed). The temporary file is made as unix.h's
// CreateTemporaryBeside makes one: a random name, created exclusively (a
// planted file or symbolic link under that name is never written through),
// locked until it has been renamed, so that what a killed copy left can be
// told from a copy in progress and removed. Paths are taken in UTF-16, as
// Windows' wide functions take them: the program's own folder may hold any
// name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "shared/copy_error.h"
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

// The Win32 status that Windows gives where the host gave `error`: a missing
// source is a file not found, a missing folder on the way a path not found,
// and a folder where a file is meant is denied.
std::int32_t CopyStatus(int error, bool source) {
    switch (error) {
        case ENOENT: return source ? statusFileNotFound : statusPathNotFound;
        case ENOTDIR: return statusPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return statusAccessDenied;
        case EBUSY:
        case ETXTBSY: return statusSharingViolation;
        case ENOSPC:
        case EDQUOT: return statusDiskFull;
        default: return statusIoDevice;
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

}  // namespace

// Opens the source as a regular file; -1 with errno set for none.
int OpenSource(const std::string& from, struct stat& st) {
    st.st_mode = 0;
    const int fd = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void FileCopy(const std::u16string& source, const std::u16string& destination) {
    const std::string from = unixsys::HostPath(source);
    const std::string to = unixsys::HostPath(destination);

    struct stat st;
    Descriptor in(OpenSource(from, st));
    if (in.get() < 0) throw CopyError(CopyStatus(errno, true), source, destination);

    std::string temporary;
    Descriptor out(unixsys::CreateTemporaryBeside(to, temporaryMark, temporary));
    if (out.get() < 0) throw CopyError(CopyStatus(errno, false), source, destination);
    auto fail = [&](int error) {
        if (unixsys::IsTemporaryOf(out.get(), temporary)) unlink(temporary.c_str());
        throw CopyError(CopyStatus(error, false), source, destination);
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
    if (close(out.release()) != 0) throw CopyError(CopyStatus(errno, false), source, destination);
}

bool ReadWholeFile(const std::u16string& path, std::string& bytes, std::size_t limit) {
    const std::string host = unixsys::HostPath(path);
    auto refuse = [&](const std::u16string& what) { throw Error(errPathFileAccess, u"Could not read " + path + u": " + what); };
    // Looked at first: a FIFO opened for reading would hold the patch up.
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        Fail(errno, path);
    }
    if (S_ISLNK(st.st_mode)) refuse(u"it is a symbolic link, which Velqor does not follow.");
    if (S_ISDIR(st.st_mode)) refuse(u"it is a folder.");
    if (!S_ISREG(st.st_mode)) refuse(S_ISFIFO(st.st_mode) ? u"it is a FIFO, not a file." : u"it is a device or a socket, not a file.");
    // O_NOFOLLOW and the type once more: what stands there may change after the look.
    Descriptor in(open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0 && errno == ENOENT) return false;
    if (in.get() < 0 && errno == ELOOP) refuse(u"it is a symbolic link, which Velqor does not follow.");
    if (in.get() < 0) Fail(errno, path);
    if (fstat(in.get(), &st) != 0) Fail(errno, path);
    if (!S_ISREG(st.st_mode)) refuse(u"it is not a file.");
    const std::u16string tooLarge = u"it is larger than " + unixsys::Utf16(std::to_string(limit)) + u" bytes.";
    if (static_cast<std::uint64_t>(st.st_size) > limit) refuse(tooLarge);
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(in.get(), buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) Fail(errno, path);
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit) refuse(tooLarge);  // it grew while read
    }
}

void WriteWholeFile(const std::u16string& path, const std::string& bytes) {
    const std::string to = unixsys::HostPath(path);
    std::string temporary;
    Descriptor out(unixsys::CreateTemporaryBeside(to, temporaryMark, temporary));
    if (out.get() < 0) Fail(errno, path);
    auto fail = [&](int error) {
        if (unixsys::IsTemporaryOf(out.get(), temporary)) unlink(temporary.c_str());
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
    const std::string to = unixsys::HostPath(destination);
    std::string temporary;
    Descriptor probe(unixsys::CreateTemporaryBeside(to, temporaryMark, temporary));
    const int error = errno;
    if (probe.get() >= 0) {
        unlink(temporary.c_str());  // still locked: no other patch takes it for a leftover meanwhile
        return;
    }
    // Said in the system's words, as Windows would say it.
    const std::int32_t status = CopyStatus(error, false);
    throw Error(CopyErrorNumber(status), StatusText(status));
}

void RemoveUnfinishedCopies(const std::u16string& destination) {
    unixsys::RemoveLeftoversBeside(unixsys::HostPath(destination), temporaryMark);
}

std::u16string CopyProblem(const std::u16string& source, const std::u16string& destination) {
    const std::string to = unixsys::HostPath(destination);
    struct stat st;
    Descriptor in(OpenSource(unixsys::HostPath(source), st));
    if (in.get() < 0) return CopyError(CopyStatus(errno, true), source, destination).Message();
    // A folder under the destination's name: the rename would fail.
    if (lstat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return u"Could not copy " + source + u" to " + destination + u": " + destination + u" is a folder.";
    }
    return {};
}

}  // namespace sys
