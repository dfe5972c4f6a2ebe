// sys::ToAnsi, FromAnsi on WideCharToMultiByte and MultiByteToWideChar: the ANSI code page (CP_ACP).
#include "win.h"

namespace sys {

std::string ToAnsi(std::u16string_view text) {
    if (text.empty()) return {};
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
    int length = static_cast<int>(text.size());
    // No "best fit": a character the code page lacks becomes "?", never a
    // look-alike (an omega is not an O). UTF-8 as the ANSI code page takes
    // neither flag nor default character; it holds every character anyway.
    bool utf8 = GetACP() == CP_UTF8;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = utf8 ? nullptr : "?";
    int size = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, fallback, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide, length, ansi.data(), size, fallback, nullptr);
    return ansi;
}

std::u16string FromAnsi(std::string_view ansi) {
    if (ansi.empty()) return {};
    int length = static_cast<int>(ansi.size());
    int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

}  // namespace sys
