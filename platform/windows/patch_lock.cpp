// TryLockPatches and WaitingWindows on Win32. The lock is velqor-patch.lock in
// each folder of the undo file that the patch uses, held open without
// sharing: the administrators' one with an access list that names only the
// system and the administrators, the user's one with the user's own folder's
// (the user, the system, the administrators). No other account may open it,
// so none can hold it. The system closes the file of a patch that was ended
// midway, and the next one takes it.
#include "win.h"

#include <sddl.h>

namespace sys {

namespace {

class FileLocks : public PatchLock {
public:
    ~FileLocks() override {
        for (HANDLE file : files) CloseHandle(file);
    }
    std::vector<HANDLE> files;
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
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (machine && !ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)",
                                                                            SDDL_REVISION_1, &descriptor, nullptr)) {
            throw Error(errPathFileAccess, u"Could not make the patch lock " + lock + u": " +
                                               StatusText(static_cast<std::int32_t>(GetLastError())));
        }
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        // FILE_FLAG_OPEN_REPARSE_POINT: a link at the name is opened itself, and then refused.
        HANDLE file = CreateFileW(winsys::Wide(lock), GENERIC_READ | GENERIC_WRITE, 0, descriptor ? &attributes : nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        const DWORD status = GetLastError();
        if (descriptor) LocalFree(descriptor);
        if (file == INVALID_HANDLE_VALUE) {
            if (status == ERROR_SHARING_VIOLATION) return nullptr;  // another patch holds it
            if (status == ERROR_ACCESS_DENIED) {
                NotOurs(lock, u"cannot be opened (" + StatusText(static_cast<std::int32_t>(status)) +
                                  u"): it may be a folder, or another account's");
            }
            throw Error(errPathFileAccess,
                        u"Could not open the patch lock " + lock + u": " + StatusText(static_cast<std::int32_t>(status)));
        }
        locks->files.push_back(file);
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(file, &information) ||
            (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            !winsys::OpenedAsNamed(file, lock)) {
            NotOurs(lock, u"is not a file of its own");
        }
    }
    return locks;
}

// The windows are disabled: the system then hands them no input (the close
// box included), while the loop below keeps them drawing and answering.
namespace {
// Called by the system: CALLBACK, stdcall on 32-bit Windows.
BOOL CALLBACK DisableWindow(HWND window, LPARAM list) {
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        reinterpret_cast<std::vector<std::uintptr_t>*>(list)->push_back(reinterpret_cast<std::uintptr_t>(window));
    }
    return TRUE;
}
}  // namespace

WaitingWindows::WaitingWindows() {
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&disabled_));
}

WaitingWindows::~WaitingWindows() {
    for (std::uintptr_t window : disabled_) EnableWindow(reinterpret_cast<HWND>(window), TRUE);
}

void WaitingWindows::Wait(int milliseconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace sys
