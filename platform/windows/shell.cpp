// sys's folder picker functions on shell32 and user32.
#include "win.h"

#include <shlobj.h>

namespace sys {

namespace {

// The program's callback is a plain C++ function; the shell calls a
// CALLBACK (stdcall on 32-bit) one. This one passes the call on.
struct BrowseContext {
    BrowseCallback callback;
    std::intptr_t lParam;
};

int CALLBACK BrowseTrampoline(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
    auto* context = reinterpret_cast<BrowseContext*>(data);
    try {
        return context->callback(reinterpret_cast<Hwnd>(dialog), message, lParam, context->lParam);
    } catch (...) {
        return 0;  // nothing may unwind through the shell's frames
    }
}

}  // namespace

ItemList SHBrowseForFolderA(BrowseInfo* info) {
    BrowseContext context{info->lpfn, info->lParam};
    char displayName[MAX_PATH] = "";
    BROWSEINFOA system{};
    system.hwndOwner = reinterpret_cast<HWND>(info->hwndOwner);
    system.pidlRoot = reinterpret_cast<PCIDLIST_ABSOLUTE>(info->pidlRoot);
    system.pszDisplayName = info->pszDisplayName ? info->pszDisplayName : displayName;
    system.lpszTitle = info->lpszTitle;
    system.ulFlags = info->ulFlags;
    system.lpfn = info->lpfn ? &BrowseTrampoline : nullptr;
    system.lParam = reinterpret_cast<LPARAM>(&context);
    PIDLIST_ABSOLUTE items = ::SHBrowseForFolderA(&system);
    info->iImage = system.iImage;
    return reinterpret_cast<ItemList>(items);
}

std::int32_t SHGetPathFromIDListA(ItemList items, char* path) {
    return ::SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(items), path);
}

std::intptr_t SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return ::SendMessageA(reinterpret_cast<HWND>(window), message, wParam, lParam);
}

char* lstrcatA(char* destination, const char* source) { return ::lstrcatA(destination, source); }

}  // namespace sys
