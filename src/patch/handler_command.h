// Whether a registered ut2k3 command sends links to the handler copy of a
// UT2003 folder, compared as Windows reads the command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text of a value that QueryRaw read, as the shell reads a command: a
// REG_SZ as stored, a REG_EXPAND_SZ with its %NAME% references expanded, each
// up to its first NUL. False for any other type.
bool CommandText(std::uint32_t type, const std::vector<unsigned char>& data, std::u16string& text);

// True when the command starts the handler copy in the UT2003 folder's system
// folder, quoted or not, in any letter case, with the link as its one
// argument ("%1" in double quotes, nothing after it).
bool StartsHandler(const std::u16string& command, const std::u16string& ut2003Folder);
