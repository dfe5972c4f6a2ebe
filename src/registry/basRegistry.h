// The program's only way into the registry: tests for keys, reads and writes
// text and 32-bit number values. Every operation opens and closes its key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"
#include "platform.h"

namespace basRegistry {

// The status of the last registry function called; after any operation that
// runs to its end, the status of its RegCloseKey.
extern std::int32_t regStatus;

// True when the key can be opened.
Boolean KeyExists(sys::HKey root, const std::u16string& keyPath);

// What a lookup found, with the status of the call that told it.
struct Lookup {
    bool there = false;
    // 0 when there, sys::statusFileNotFound when not there; any other status
    // is the registry's failure (a busy store, no access).
    std::int32_t status = 0;
    // The registry told "there" or "not there"; otherwise `there` says
    // nothing. A caller that must not take a failed read for "not there"
    // looks here.
    bool Answered() const { return status == sys::statusSuccess || status == sys::statusFileNotFound; }
};

// KeyExists with the status of its open: there when the key could be opened.
Lookup LookUpKey(sys::HKey root, const std::u16string& keyPath);

// The text or number stored, or the empty text for a missing key or value, a
// failed read and any type other than REG_SZ and REG_DWORD.
RegValue QueryValue(sys::HKey root, const std::u16string& keyPath, const std::u16string& valueName);

// A value exactly as stored, for putting it back later: there when the key
// and the value were found.
struct RawValue : Lookup {
    std::uint32_t type = 0;
    std::vector<unsigned char> data;  // texts in UTF-16LE (the wide query)
};

RawValue QueryRaw(sys::HKey root, const std::u16string& keyPath, const std::u16string& valueName);

// Creates the key with any missing keys above it and writes the value: as
// REG_DWORD when it counts as a number, otherwise as REG_SZ trimmed of blanks.
// Returns the status of the write (or of the create, when that failed), so that
// a caller can tell a failed write; regStatus still ends with the close's.
// Throws sys::Error (overflow) for a number outside the 32-bit range, after
// the key has been created and before anything is written.
std::int32_t SetValue(sys::HKey root, const std::u16string& keyPath, const std::u16string& valueName,
                      const RegValue& value);

// The number test of SetValue: a text that as a whole reads as one number
// (blanks around it, an optional sign, digits with one optional decimal point).
bool IsNumber(const std::u16string& text);

// The number rounded to a signed 32-bit integer, a half to the even neighbour.
// Throws sys::Error (overflow) outside the range. Requires IsNumber(text).
std::int32_t ToInt32(const std::u16string& text);

}  // namespace basRegistry
