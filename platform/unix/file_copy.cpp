// File copy. The copy is written beside the destination and renamed into place,
// so a failed copy never leaves a half-written file under the destination's
// name (the patch takes an existing handler file as installed).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"
#include "unix.h"

namespace sys {

namespace {

[[noreturn]] void Fail(int error, const std::u16string& path) {
    switch (error) {
        case ENOENT: throw Error(errPathNotFound, u"Path not found: " + path);
        case EACCES:
        case EPERM:
        case EROFS: throw Error(errPermissionDenied, u"Permission denied: " + path);
        case ENOSPC: throw Error(61, u"Disk full: " + path);
        default: throw Error(75, u"Path/File access error: " + path + u": " + unixsys::Utf16(std::strerror(error)));
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { if (fd_ >= 0) close(fd_); }
    int get() const { return fd_; }
    int release() { int fd = fd_; fd_ = -1; return fd; }
private:
    int fd_;
};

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

    // A name of this process's own: two patches at once must not write into
    // one file, or the first rename would put the other's half copy in place.
    const std::string temporary = to + ".velqor-copy-" + std::to_string(getpid());
    Descriptor out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777));
    if (out.get() < 0) Fail(errno, destination);

    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(in.get(), buffer, sizeof buffer);
        if (n == 0) break;
        int error = errno;
        for (ssize_t done = 0; n > 0 && done < n;) {
            ssize_t w = write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) { n = -1; error = errno; break; }
            done += w;
        }
        if (n < 0) {
            unlink(temporary.c_str());
            Fail(error, destination);
        }
    }
    fchmod(out.get(), st.st_mode & 07777);
    if (fsync(out.get()) != 0 || close(out.release()) != 0 || rename(temporary.c_str(), to.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        Fail(error, destination);
    }
}

}  // namespace sys
