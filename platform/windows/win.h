// What the Win32 platform's pieces share, beyond platform.h.
#pragma once

#include "platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "resource.h"

namespace winsys {

// UTF-16 program text as the system's wide text, and back.
inline const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::u16string FromWide(const wchar_t* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// The running module: the executable, whose resources hold the icon and picture.
HINSTANCE Instance();

// Files written whole beside their destination (temporary_file.cpp): the
// handler copy and, under Wine, the Linux desktop's files. A new file named
// PATH + MARK + 16 random lower-case hexadecimal digits, created anew
// (CREATE_NEW: a planted file or link under that name is never written
// through), open for writing and shared for nothing but its rename until the
// writer has renamed it into place and closed it. INVALID_HANDLE_VALUE, with
// the last error set, on failure.
HANDLE CreateTemporaryBeside(const std::u16string& path, std::u16string_view mark, std::u16string& temporary);
// Whether NAME is FILE-NAME + MARK + 16 lower-case hexadecimal digits: the
// exact form of the temporary names, letter case included (Windows' own
// matching of names is blind to it).
bool IsTemporaryName(std::u16string_view name, std::u16string_view fileName, std::u16string_view mark);
// Whether the open file is the one that PATH names itself, and not one that a
// link at PATH leads to: the handle's final path is the final path of PATH's
// folder and PATH's own file name. Wine opens the file a Unix link names
// even with FILE_FLAG_OPEN_REPARSE_POINT, so only this tells.
bool OpenedAsNamed(HANDLE handle, const std::u16string& path);
// Removes what writers ended midway left beside PATH under exactly that name
// form. A write in progress holds its file open and stays; so does a name
// that leads elsewhere (under Wine a Unix link, which Wine would delete the
// target of).
void RemoveLeftoversBeside(const std::u16string& path, std::u16string_view mark);

// Handles window messages until no window of the program is loaded.
void RunMessageLoop();

// The number of windows loaded now; the message loop runs while it is not 0.
int LoadedForms();

}  // namespace winsys
