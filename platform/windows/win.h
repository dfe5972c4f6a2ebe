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

// Handles window messages until no window of the program is loaded.
void RunMessageLoop();

// The number of windows loaded now; the message loop runs while it is not 0.
int LoadedForms();

}  // namespace winsys
