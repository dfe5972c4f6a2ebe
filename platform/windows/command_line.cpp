// The arguments part of the command line, taken whole.
#include <cstring>

#include "win.h"

namespace sys {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The length of `name` at the start of `line` when it stands there whole,
// followed by a blank or the end; letter case aside. 0 otherwise.
std::size_t StartsWithName(const char* line, const std::string& name) {
    if (name.empty() || _strnicmp(line, name.c_str(), name.size()) != 0) return 0;
    const char after = line[name.size()];
    return after == '\0' || IsBlank(after) ? name.size() : 0;
}

// How far the program's own name reaches into the command line. An unquoted
// path with blanks (a registration written without quotes) is recognised by
// the program's own full path, with or without ".exe"; anything else ends at
// the first blank.
std::size_t ProgramPart(const char* line) {
    if (*line == '"') {
        const char* close = std::strchr(line + 1, '"');
        return close ? static_cast<std::size_t>(close - line) + 1 : std::strlen(line);
    }
    const std::string path = ToAnsi(ProgramPath());
    if (std::size_t length = StartsWithName(line, path)) return length;
    if (path.size() > 4 && _stricmp(path.c_str() + path.size() - 4, ".exe") == 0) {
        if (std::size_t length = StartsWithName(line, path.substr(0, path.size() - 4))) return length;
    }
    std::size_t length = 0;
    while (line[length] != '\0' && !IsBlank(line[length])) ++length;
    return length;
}

}  // namespace

std::u16string CommandLineText() {
    const char* line = GetCommandLineA();
    line += ProgramPart(line);
    while (IsBlank(*line)) ++line;
    return FromAnsi(line);
}

}  // namespace sys
