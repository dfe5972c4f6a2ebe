// ExpandEnvironment and ShellReadsEveryPercent on Win32: the system's own
// expansion, and Wine told apart by the export wine_get_version of its ntdll.
#include "win.h"

namespace sys {

std::u16string ExpandEnvironment(const std::u16string& text) {
    DWORD size = ExpandEnvironmentStringsW(winsys::Wide(text), nullptr, 0);
    for (;;) {
        // Not std::wstring: its members come from libstdc++'s whole wide-string
        // instantiation, 35 KB of velqor.exe for this one buffer.
        std::u16string expanded(size, u'\0');
        const DWORD needed =
            ExpandEnvironmentStringsW(winsys::Wide(text), reinterpret_cast<wchar_t*>(expanded.data()), size);
        if (needed == 0) return text;
        if (needed <= size) return winsys::FromWide(winsys::Wide(expanded));
        size = needed;  // a variable changed between the two calls
    }
}

bool ShellReadsEveryPercent() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace sys
