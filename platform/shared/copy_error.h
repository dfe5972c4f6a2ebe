// The error a failed file copy raises, the same on both platforms: the
// message "Could not copy <source> to <destination>: <the system's wording>"
// and the program's error number for the Win32 status, as Windows' copy
// numbers it.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

namespace sys {

// 53 for a file not found, 76 a path not found, 70 denied or in use, 61 a
// full disk, 75 anything else.
std::int32_t CopyErrorNumber(std::int32_t status);

Error CopyError(std::int32_t status, const std::u16string& source, const std::u16string& destination);

}  // namespace sys
