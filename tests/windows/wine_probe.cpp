// velqor-wine-probe: one platform call in a process of its own, for the Wine
// scripts that plant files and look at what the call did with them.
//   velqor-wine-probe desktop SCHEME PROGRAM    RegisterSchemeWithDesktop; prints its note
//   velqor-wine-probe remove-copies DESTINATION RemoveUnfinishedCopies
//   velqor-wine-probe read FILE                 ReadWholeFile; prints "absent", "N bytes" or the error
//   velqor-wine-probe hold-lock SECONDS         TryLockPatches as an administrator; prints "held" (or
//                                               "busy", or the error) and holds it that long
//   velqor-wine-probe message-text              prints the message of the box captioned "velqor",
//                                               as it shows it (Wine's boxes copy nothing with Ctrl+C)
// Output is UTF-8. Exits 0 when the call was made, 64 on a wrong command line.
#include "win.h"

#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <string>

namespace {

void PrintUtf8(const std::u16string& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, winsys::Wide(text), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, winsys::Wide(text), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    utf8 += '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 2) return 64;
    const std::wstring verb = arguments[1];
    if (verb == L"hold-lock" && count == 3) {
        std::unique_ptr<sys::PatchLock> lock;
        try {
            lock = sys::TryLockPatches(true);
            PrintUtf8(lock ? u"held" : u"busy");
        } catch (const sys::Error& error) {
            PrintUtf8(error.Message());
        }
        if (lock) Sleep(static_cast<DWORD>(std::wcstoul(arguments[2], nullptr, 10)) * 1000);
        return 0;
    }
    if (verb == L"message-text" && count == 2) {
        HWND box = FindWindowW(L"#32770", L"velqor");
        if (box == nullptr) return 1;
        std::u16string text(1 << 16, u'\0');
        text.resize(static_cast<std::size_t>(GetDlgItemTextW(box, 0xFFFF, reinterpret_cast<LPWSTR>(text.data()), 1 << 16)));
        PrintUtf8(text);
        return 0;
    }
    if (count < 3) return 64;
    if (verb == L"desktop" && count == 4) {
        PrintUtf8(sys::RegisterSchemeWithDesktop(winsys::FromWide(arguments[2]), winsys::FromWide(arguments[3])));
        return 0;
    }
    if (verb == L"remove-copies" && count == 3) {
        sys::RemoveUnfinishedCopies(winsys::FromWide(arguments[2]));
        return 0;
    }
    if (verb == L"read" && count == 3) {
        std::string bytes;
        try {
            const bool there = sys::ReadWholeFile(winsys::FromWide(arguments[2]), bytes, 1 << 16);
            PrintUtf8(there ? sys::FromAnsi(std::to_string(bytes.size()) + " bytes") : u"absent");
        } catch (const sys::Error& error) {
            PrintUtf8(error.Message());
        }
        return 0;
    }
    return 64;
}
