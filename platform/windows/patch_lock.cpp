// LockPatches on Win32: a named mutex in the session's namespace, so for this
// user's logon. A patch that was ended midway abandons it, and the next one
// takes it over.
#include "win.h"

namespace sys {

namespace {

class MutexLock : public PatchLock {
public:
    explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
    ~MutexLock() override {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }

private:
    HANDLE mutex_;
};

}  // namespace

std::unique_ptr<PatchLock> LockPatches(int seconds) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\velqor-patch");
    if (mutex == nullptr) {
        throw Error(errPathFileAccess,
                    u"Could not make the patch lock: " + StatusText(static_cast<std::int32_t>(GetLastError())));
    }
    const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(seconds) * 1000);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return std::make_unique<MutexLock>(mutex);
    const DWORD status = GetLastError();
    CloseHandle(mutex);
    if (waited == WAIT_TIMEOUT) return nullptr;
    throw Error(errPathFileAccess, u"Could not take the patch lock: " + StatusText(static_cast<std::int32_t>(status)));
}

}  // namespace sys
