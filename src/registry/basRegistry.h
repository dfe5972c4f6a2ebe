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

// How the last KeyExists or QueryValue went, before its close: 0 when the key
// (and the value) was found, sys::statusFileNotFound when it is not there, any
// other status when the registry could not tell (a busy store, no access). A
// caller that must not take a failed read for "absent" looks here.
extern std::int32_t lookupStatus;

// True when the key can be opened.
Boolean KeyExists(sys::HKey root, const std::u16string& keyPath);

// The text or number stored, or the empty text for a missing key or value, a
// failed read and any type other than REG_SZ and REG_DWORD.
RegValue QueryValue(sys::HKey root, const std::u16string& keyPath, const std::u16string& valueName);

// The value's type and bytes exactly as stored, texts in UTF-16LE (the wide
// query), for putting it back later. True when found; lookupStatus tells a
// missing key or value from one that could not be read.
bool QueryRaw(sys::HKey root, const std::u16string& keyPath, const std::u16string& valueName, std::uint32_t& type,
              std::vector<unsigned char>& data);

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
