// What a game folder text must be for the registered commands to work, and
// how a command names its program.
#pragma once

#include <string>

// Empty when the folder text can be used; else why not, to follow "cannot be
// used: ". A usable text is a full path (a drive letter and a backslash, or
// \\server\share), holds only characters of the ANSI code page and no double
// quote or percent sign, which would end or break the command's "%1".
std::u16string FolderProblem(const std::u16string& folder);

// The program that a command starts, as Windows reads it: the quoted part when
// the command opens with a double quote, else the text up to the first blank
// or tab.
std::u16string ProgramOfCommand(const std::u16string& command);

// True when the path's file name holds a dot after its first character.
bool HasExtension(const std::u16string& path);

// A path that names its drive or server: "c:\..." or "\\server\share...".
bool IsFullPath(const std::u16string& path);
