// velqor-fault-patch: the patch in a process of its own, for the fault tests.
//   velqor-fault-patch patch UT UT2003    runs the patch; prints the message it
//                                         closes with, and on standard error its
//                                         undo lines and how many messages
//   velqor-fault-patch set KEY NAME TEXT  one basRegistry::SetValue
//   velqor-fault-patch set-user KEY NAME TEXT
//                                         the same in the user's classes
// The registry store and the folders are those of VELQOR_SYSTEM_ROOT.
//
// With VELQOR_FAULT_UNLINK_SELF=1 the process first removes its own file (run
// it from a copy): a program whose file is gone, so that the handler copy has
// no source.
//
// With VELQOR_KILL_AT=N the process sends itself SIGKILL just before its Nth
// call that changes a file (write, pwrite, fsync, ftruncate, rename, unlink,
// fchmod), so a test can stop the patch at every point where it touches the
// disk. At the end it prints how many such calls it made ("io-calls N").
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "unix.h"
#include "registry/basRegistry.h"
#include "patch/patch.h"

namespace {

std::atomic<long> ioCalls{0};

void BeforeChange() {
    static const long killAt = [] {
        const char* at = std::getenv("VELQOR_KILL_AT");
        return at ? std::atol(at) : 0L;
    }();
    if (++ioCalls == killAt) kill(getpid(), SIGKILL);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The interposed calls: the program's own (the file copy) and SQLite's, which
// come through the dynamic linker to these definitions first.
extern "C" {
ssize_t write(int fd, const void* data, size_t size) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    BeforeChange();
    return next(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    BeforeChange();
    return next(fd, data, size, at);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    BeforeChange();
    return next(fd, data, size, at);
}
int fsync(int fd) {
    static auto next = Next<int (*)(int)>("fsync");
    BeforeChange();
    return next(fd);
}
int fdatasync(int fd) {
    static auto next = Next<int (*)(int)>("fdatasync");
    BeforeChange();
    return next(fd);
}
int ftruncate(int fd, off_t size) {
    static auto next = Next<int (*)(int, off_t)>("ftruncate");
    BeforeChange();
    return next(fd, size);
}
int ftruncate64(int fd, off64_t size) {
    static auto next = Next<int (*)(int, off64_t)>("ftruncate64");
    BeforeChange();
    return next(fd, size);
}
int rename(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    BeforeChange();
    return next(from, to);
}
int unlink(const char* path) {
    static auto next = Next<int (*)(const char*)>("unlink");
    BeforeChange();
    return next(path);
}
int fchmod(int fd, mode_t mode) {
    static auto next = Next<int (*)(int, mode_t)>("fchmod");
    BeforeChange();
    return next(fd, mode);
}
}

int main(int argc, char** argv) {
    if (std::getenv("VELQOR_FAULT_UNLINK_SELF")) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) self[n] = '\0', ::unlink(self);
    }
    const std::string verb = argc > 1 ? argv[1] : "";
    auto text = [](const char* utf8) { return unixsys::Utf16(utf8); };
    if (verb == "patch" && argc == 4) {
        const patch::PatchResult result = patch::RunPatch(text(argv[2]), text(argv[3]));
        const bool shown = !result.message.empty();
        // The undo lines go to standard error: the tests compare the message.
        patch::PatchResult message = result;
        message.undo.clear();
        if (shown) std::printf("%s\n", unixsys::Utf8(message.MessageText()).c_str());
        std::fflush(stdout);
        for (const std::u16string& line : result.undo) std::fprintf(stderr, "undo: %s\n", unixsys::Utf8(line).c_str());
        std::fprintf(stderr, "messages %d\nio-calls %ld\n", shown ? 1 : 0, ioCalls.load());
        return 0;
    }
    if (verb == "set" && argc == 5) {
        std::int32_t status = basRegistry::SetValue(sys::hkeyClassesRoot, text(argv[2]), text(argv[3]), text(argv[4]));
        return status == 0 ? 0 : 1;
    }
    if (verb == "set-user" && argc == 5) {
        std::int32_t status = basRegistry::SetValue(sys::hkeyCurrentUser, u"Software\\Classes\\" + text(argv[2]),
                                                    text(argv[3]), text(argv[4]));
        return status == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: velqor-fault-patch patch UT UT2003 | set KEY NAME TEXT | set-user KEY NAME TEXT\n");
    return 64;
}
