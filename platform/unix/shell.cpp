// Interim shell functions; the folder picker comes with the FLTK windows.
#include <cstring>

#include "platform.h"

namespace sys {

ItemList SHBrowseForFolderA(BrowseInfo*) { return 0; }
std::int32_t SHGetPathFromIDListA(ItemList, char* path) {
    path[0] = '\0';
    return 0;
}
std::intptr_t SendMessageA(Hwnd, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }
char* lstrcatA(char* destination, const char* source) { return std::strcat(destination, source); }
std::intptr_t ShellExecuteA(Hwnd, const char*, const char*, const char*, const char*, int) { return 0; }

}  // namespace sys
