// What the fuzz targets share: turning the fuzzer's bytes into program text,
// and a check that stops the run with the failed property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform.h"

namespace fuzz {

// Plain bytes are ANSI text (Windows-1252), as the system hands text over, so
// that seeds are readable files. After a UTF-16 byte order mark (FF FE) the
// rest is UTF-16LE, which reaches every code unit, lone surrogates included.
inline std::u16string Text(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        std::u16string text;
        for (std::size_t i = 2; i + 1 < size; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
        return text;
    }
    return sys::FromAnsi(std::string(reinterpret_cast<const char*>(data), size));
}

// Stops the run (libFuzzer keeps the input) when a property does not hold.
#define FUZZ_REQUIRE(condition, what)                                                     \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

}  // namespace fuzz
