/*
 * Puts a path in double quotes when a blank or tab would split it.
 */
#include "common/command.h"

bool NeedsQuotes(const std::u16string& path) { return path.find_first_of(u" \t") != std::u16string::npos; }

std::u16string CommandProgram(const std::u16string& path) {
    return NeedsQuotes(path) ? u"\"" + path + u"\"" : path;
}
