// TryLockPatches and WaitingWindows on the stand-in. The lock is an flock on
// velqor-patch.lock in each folder of the undo file that the patch uses: a
// file of mode 0600 of this user in a folder that no other account may
// write, so no other account can open it, let alone hold it. The system ends
// a lock with the process that held it, so a patch that was killed midway
// holds it no longer.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform.h"
#include "unix.h"

namespace sys {

namespace {

class FileLocks : public PatchLock {
public:
    ~FileLocks() override {
        for (int fd : fds) close(fd);
    }
    std::vector<int> fds;
};

[[noreturn]] void NotOurs(const std::u16string& lock, const std::u16string& why) {
    throw Error(errPathFileAccess, u"The patch lock " + lock + u" " + why +
                                       u": something that is not Velqor's lock has its name. Look at it, remove "
                                       u"it, then patch again.");
}

}  // namespace

std::unique_ptr<PatchLock> TryLockPatches(bool administrator) {
    auto locks = std::make_unique<FileLocks>();
    // The user's first, then the computer's: every patch takes them in that order.
    for (const bool machine : {false, true}) {
        if (machine && !administrator) break;
        const std::u16string lock = UndoFolder(machine, true) + u"\\velqor-patch.lock";
        const std::string path = unixsys::HostPath(lock);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            if (error == ELOOP) NotOurs(lock, u"is a symbolic link");
            if (error == EISDIR) NotOurs(lock, u"is a folder");
            throw Error(errPathFileAccess, u"Could not open the patch lock " + lock + u": " +
                                               unixsys::Utf16(std::strerror(error)));
        }
        locks->fds.push_back(fd);
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) NotOurs(lock, u"is not a file");
        if (st.st_uid != geteuid()) NotOurs(lock, u"belongs to another account");
        if ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) NotOurs(lock, u"may be opened by other accounts");
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK || errno == EINTR) return nullptr;
            throw Error(errPathFileAccess, u"Could not lock " + lock + u": " + unixsys::Utf16(std::strerror(errno)));
        }
    }
    return locks;
}

namespace {

// While a patch waits, input goes nowhere: an inactive window still gets the
// release of a button that was pressed before (FLTK hands it to the pressed
// widget), which would start a patch inside the one that waits. Nor does
// the window close, as a disabled one does not on Windows.
int DropInput(int event, Fl_Window* window) {
    switch (event) {
        case FL_PUSH: case FL_RELEASE: case FL_DRAG: case FL_MOUSEWHEEL: case FL_KEYDOWN: case FL_KEYUP:
        case FL_SHORTCUT: case FL_DND_ENTER: case FL_DND_DRAG: case FL_DND_RELEASE: case FL_PASTE: case FL_CLOSE:
            return 1;
        default:
            return Fl::handle_(event, window);
    }
}

}  // namespace

// The windows are made inactive, and look it, and take no input; they still
// draw themselves.
WaitingWindows::WaitingWindows() {
    if (!fl_display) return;
    Fl::event_dispatch(DropInput);
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
        if (!window->active()) continue;
        window->deactivate();
        disabled_.push_back(reinterpret_cast<std::uintptr_t>(window));
    }
    Fl::flush();
}

WaitingWindows::~WaitingWindows() {
    if (!fl_display) return;
    for (std::uintptr_t window : disabled_) reinterpret_cast<Fl_Window*>(window)->activate();
    Fl::event_dispatch(nullptr);
    Fl::flush();
}

void WaitingWindows::Wait(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (!fl_display) {
        std::this_thread::sleep_until(end);
        return;
    }
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        Fl::wait(std::chrono::duration<double>(end - now).count());
    }
}

}  // namespace sys
