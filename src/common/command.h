// The program at the start of a command line, as the system reads it.
#pragma once

#include <string>

// True when a path must stand in double quotes at the start of a command: it
// holds a blank or a tab, and Windows would otherwise start the program named
// by its text up to the first one (c:\my.exe for c:\my games\...).
bool NeedsQuotes(const std::u16string& path);

// The path, in double quotes when it needs them.
std::u16string CommandProgram(const std::u16string& path);
