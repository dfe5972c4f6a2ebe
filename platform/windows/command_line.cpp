// The arguments part of the command line, taken whole.
#include "win.h"

namespace sys {

std::u16string CommandLineText() {
    const char* line = GetCommandLineA();
    // The program name: quoted up to the closing quote, or up to the first blank.
    if (*line == '"') {
        ++line;
        while (*line != '\0' && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return FromAnsi(line);
}

}  // namespace sys
