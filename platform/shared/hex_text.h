// Bytes as lower-case hexadecimal text, two digits a byte: random bytes made
// into a file name on both platforms.
#pragma once

#include <cstddef>
#include <string>

namespace sys {

std::string HexText(const unsigned char* bytes, std::size_t count);

}  // namespace sys
