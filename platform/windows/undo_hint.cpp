// Windows' registry editor imports a registry file that is opened. Under Wine
// the player runs Wine's own from a terminal, and the line must name what that
// terminal lacks: the prefix, where it is not ~/.wine (Lutris, Bottles and a
// WINEPREFIX of the player's own keep a game in a prefix of its own), and the
// Wine that runs it, where that is not the system's `wine` (Lutris and
// Bottles bring their own builds). Wine puts the prefix (WINECONFIGDIR), the
// home folder (WINEHOMEDIR) and the loader (WINELOADER) into the environment
// of every Windows process.
#include "win.h"

namespace sys {

namespace {

using UnixFileName = char*(CDECL*)(LPCWSTR);

std::u16string Variable(const char16_t* name) {
    auto wide = reinterpret_cast<LPCWSTR>(name);
    DWORD size = GetEnvironmentVariableW(wide, nullptr, 0);
    if (size == 0) return {};
    std::u16string value(size, u'\0');
    value.resize(GetEnvironmentVariableW(wide, reinterpret_cast<LPWSTR>(value.data()), size));
    return value;
}

// The Unix path of a Windows path, also in the "\??\Z:\..." form of Wine's
// variables, through Wine's own export (Z: need not be the Unix root).
std::u16string UnixPath(const std::u16string& windowsPath) {
    auto toUnix = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix || windowsPath.empty()) return {};
    char* path = toUnix(winsys::Wide(windowsPath));
    if (!path) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    std::u16string unixPath(static_cast<std::size_t>(size > 0 ? size : 1), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, path, -1, reinterpret_cast<LPWSTR>(unixPath.data()), size);
    HeapFree(GetProcessHeap(), 0, path);
    unixPath.resize(unixPath.size() - 1);
    while (unixPath.size() > 1 && unixPath.back() == u'/') unixPath.pop_back();
    return unixPath;
}

// In single quotes for the Linux shell.
std::u16string Quoted(const std::u16string& text) {
    std::u16string quoted = u"'";
    for (char16_t c : text) quoted += c == u'\'' ? std::u16string(u"'\\''") : std::u16string(1, c);
    return quoted + u"'";
}

}  // namespace

std::u16string UndoHint(const std::u16string& file) {
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
        return u"To put it back, open that file: the registry editor imports it.";
    }
    // Each part on a line of its own, joined by the shell's continuation:
    // Wine's narrow box then breaks none but a very long path.
    const std::u16string next = u" \\\n  ";
    std::u16string command = u"To put it back, run in a terminal:\n  ";
    const std::u16string prefix = UnixPath(Variable(u"WINECONFIGDIR"));
    const std::u16string home = UnixPath(Variable(u"WINEHOMEDIR"));
    if (!prefix.empty() && (home.empty() || prefix != home + u"/.wine")) command += u"WINEPREFIX=" + Quoted(prefix) + next;
    // A loader installed with the system's packages (under /usr) is the one
    // that `wine` starts; any other is named by its path.
    const std::u16string loader = Variable(u"WINELOADER");
    command += loader.rfind(u"/", 0) == 0 && loader.rfind(u"/usr/", 0) != 0 ? Quoted(loader) : u"wine";
    return command + u" regedit" + next + Quoted(file);
}

}  // namespace sys
