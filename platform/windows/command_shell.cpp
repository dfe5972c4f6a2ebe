// ExpandEnvironment and ShellReadsEveryPercent on Win32: the system's own
// expansion, and Wine told apart by the export wine_get_version of its ntdll.
#include "win.h"

namespace sys {

std::u16string ExpandEnvironment(const std::u16string& text) {
    DWORD size = ExpandEnvironmentStringsW(winsys::Wide(text), nullptr, 0);
    for (;;) {
        std::wstring expanded(size, L'\0');
        const DWORD needed = ExpandEnvironmentStringsW(winsys::Wide(text), expanded.data(), size);
        if (needed == 0) return text;
        if (needed <= size) return winsys::FromWide(expanded.c_str());
        size = needed;  // a variable changed between the two calls
    }
}

bool ShellReadsEveryPercent() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace sys
