// sys::SHBrowseForFolderA, SHGetPathFromIDListA, SendMessageA and lstrcatA on the stand-in's folder picker.
#include <cstring>

#include "display.h"
#include "folder_picker.h"
#include "item_lists.h"
#include "platform.h"

namespace sys {

ItemList SHBrowseForFolderA(BrowseInfo* info) {
    // A null `info` gives 0 before a display is asked for.
    if (!info) return 0;
    unixsys::RequireDisplay();
    unixsys::FolderPicker picker(*info);
    return picker.Run();
}

std::int32_t SHGetPathFromIDListA(ItemList items, char* path) {
    const unixsys::ShellItem* item = unixsys::FindItem(items);
    if (!path) return 0;
    // The longest path accepted has maxPath - 1 characters, as its closing NUL needs the last
    // place. A refused item leaves `path` an empty string, so a caller that ignores the 0 reads no
    // stale text.
    if (!item || !item->fileSystem || item->windowsPath.size() >= maxPath) {
        path[0] = '\0';
        return 0;
    }
    std::memcpy(path, item->windowsPath.c_str(), item->windowsPath.size() + 1);
    return 1;
}

std::intptr_t SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    unixsys::FolderPicker* picker = unixsys::FolderPicker::FromHandle(window);
    return picker ? picker->Message(message, wParam, lParam) : 0;
}

char* lstrcatA(char* destination, const char* source) {
    if (!destination) return nullptr;
    // A null source appends nothing. strcat checks no size, so the destination must have room for
    // both texts and the NUL.
    return std::strcat(destination, source ? source : "");
}

}  // namespace sys
