// Small text operations on UTF-16 strings.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Replaces every occurrence of `find`, scanning once from the left; an
// occurrence that only forms after a replacement stays.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find, std::u16string_view with);

// Removes the blanks (U+0020 only) at both ends.
std::u16string TrimBlanks(std::u16string_view text);

// The text in capitals as Windows compares file and key names, for the
// letters of the ANSI code page (Windows-1252), accented ones included. Other
// characters stay as they are.
std::u16string FoldCase(std::u16string_view text);

}  // namespace text
