// The names of a path as Windows reads them before it looks at the disk,
// shared by the patch's comparison of paths and the stand-in's mapping of
// them onto folders, so that both read a path alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pathnames {

// The names after the path's root, split at backslashes and slashes: empty
// names and "." left out, ".." taking back the name before it (never past the
// root). With `trim`, as Windows trims them: the last name without its
// closing dots and blanks (left out when nothing else is left), every other
// name without one closing dot ("ut2003." is "ut2003"; "..." stays a name). A
// \\?\ path is read without trimming.
template <typename Char>
std::vector<std::basic_string<Char>> Names(std::basic_string_view<Char> path, bool trim) {
    std::vector<std::basic_string<Char>> names;
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t end = from;
        while (end < path.size() && path[end] != Char('\\') && path[end] != Char('/')) ++end;
        std::basic_string<Char> name(path.substr(from, end - from));
        const bool last = end >= path.size();
        from = end + 1;
        if (name.empty() || name == std::basic_string<Char>(1, Char('.'))) continue;
        if (name == std::basic_string<Char>(2, Char('.'))) {
            if (!names.empty()) names.pop_back();
            continue;
        }
        if (trim && last) {
            std::size_t keep = name.size();
            while (keep > 0 && (name[keep - 1] == Char('.') || name[keep - 1] == Char(' '))) --keep;
            if (keep == 0) continue;
            name.erase(keep);
        } else if (trim && name.size() >= 2 && name.back() == Char('.') && name[name.size() - 2] != Char('.')) {
            name.pop_back();
        }
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace pathnames
