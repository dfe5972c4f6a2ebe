/*
 * Builds changed copies of UTF-16 text; the views passed in are only read.
 */
#include "common/text.h"

namespace text {

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find, std::u16string_view with) {
    // An empty search text matches everywhere without moving forward, so the loop below would
    // never end.
    if (find.empty()) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(find); at != std::u16string_view::npos; at = text.find(find, from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        // Continues after the match in the source, so inserted text is never searched: replacing
        // "a" with "aa" in "aa" gives "aaaa".
        from = at + find.size();
    }
    out.append(text.substr(from));
    return out;
}

std::u16string TrimBlanks(std::u16string_view text) {
    std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) return {};
    std::size_t last = text.find_last_not_of(u' ');
    return std::u16string(text.substr(first, last - first + 1));
}

std::u16string FoldCase(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& c : folded) {
        // 0xF7 is the division sign, not a letter. 0xFF needs its own case, since subtracting 0x20
        // would give 0xDF, the sharp s.
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 0x20);
        else if (c == 0xFF) c = 0x178;  // y with diaeresis
        else if (c == 0x161 || c == 0x153 || c == 0x17E) c = static_cast<char16_t>(c - 1);  // s and z with caron, oe
    }
    return folded;
}

}  // namespace text
