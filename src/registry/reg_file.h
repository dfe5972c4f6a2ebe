// Registry files in the form that the registry editor writes and imports:
// "Windows Registry Editor Version 5.00", UTF-16LE with a byte-order mark,
// CRLF line ends. Every player on Windows can open one; Wine's regedit and the
// stand-in's velqor-reg import the same file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace regfile {

struct Value {
    std::u16string name;  // empty: the key's default value, written @
    bool remove = false;  // "name"=- : the value is deleted on import
    std::uint32_t type = 0;
    // The bytes as the wide registry functions give them: texts in UTF-16LE
    // with their closing NUL.
    std::vector<unsigned char> data;
    std::size_t line = 0;  // the line it starts on, counted from 1, as Parse read it
};

struct Key {
    std::u16string path;  // with its root: HKEY_CLASSES_ROOT\ut2k3
    bool remove = false;  // [-path] : the key and all below it are deleted
    std::vector<Value> values;
    std::size_t line = 0;  // the line it stands on, counted from 1, as Parse read it
};

// The file's bytes. A REG_SZ that reads back the same as a quoted text is
// written so; every other value, and a text with a line break, a NUL inside
// or no closing NUL, as hex(N): bytes, which keep it exactly.
std::string Format(const std::vector<Key>& keys);

// Reads a file of this form (also hex: and dword: values, comments and
// continued lines). On failure returns false with the line and what is wrong.
bool Parse(std::string_view bytes, std::vector<Key>& keys, std::u16string& error);

// A text as a REG_SZ value's bytes, with its closing NUL.
std::vector<unsigned char> TextData(std::u16string_view text);

}  // namespace regfile
