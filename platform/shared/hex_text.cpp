// sys::HexText: two lower-case hexadecimal digits for each byte.
#include "shared/hex_text.h"

namespace sys {

std::string HexText(const unsigned char* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

}  // namespace sys
