// Shared value types of the program.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

// The 16-bit Boolean of the program's interfaces: true has all bits set.
using Boolean = std::int16_t;
inline constexpr Boolean booleanTrue = -1;
inline constexpr Boolean booleanFalse = 0;

// A registry value: a text or a signed 32-bit number. Missing and unreadable
// values are the empty text.
using RegValue = std::variant<std::u16string, std::int32_t>;
