// LockPatches on the stand-in: an flock on the folder of the system root,
// which stands for the computer; no file is made, so a root that takes no
// write still has its lock. The system ends a lock with the process that held
// it, so a patch that was killed midway holds it no longer.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform.h"
#include "unix.h"

namespace sys {

namespace {

class FileLock : public PatchLock {
public:
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() override { close(fd_); }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<PatchLock> LockPatches(int seconds) {
    const std::string path = unixsys::SystemRoot();
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw Error(errPathFileAccess, u"Could not open the system folder " + unixsys::Utf16(path) + u" to lock it: " +
                                           unixsys::Utf16(std::strerror(errno)));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<FileLock>(fd);
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int error = errno;
            close(fd);
            throw Error(errPathFileAccess, u"Could not lock " + unixsys::Utf16(path) + u": " +
                                               unixsys::Utf16(std::strerror(error)));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace sys
