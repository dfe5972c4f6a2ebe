// What a game folder text must be for the registered commands to work, and
// how a command names its program.
#pragma once

#include <string>

// Empty when the folder text can be used; else why not, to follow "cannot be
// used: ". A usable text is a full path as Windows reads it (a drive letter
// alone or with a backslash or slash, \\server\share, \\?\c:\...), holds only
// characters of the ANSI code page and none below 32, which Windows allows in
// no file name, no double quote, which would end the
// command's program, and no percent sign that the shell would read as a
// parameter of the command.
std::u16string FolderProblem(const std::u16string& folder);

// The program that a command starts, as Windows reads it: the quoted part when
// the command opens with a double quote, else the text up to the first blank
// or tab.
std::u16string ProgramOfCommand(const std::u16string& command);

// What follows the program in the command, as Windows splits it off.
std::u16string ArgumentsOfCommand(const std::u16string& command);

// True when the path's file name holds a dot after its first character.
bool HasExtension(const std::u16string& path);

// A path that names its drive or server: "c:\...", "c:" alone, "c:/...",
// "\\server\share..." or "\\?\c:\...".
bool IsFullPath(const std::u16string& path);

// True when the two paths name the same file as Windows reads them: without
// regard to letter case, a slash as a backslash, doubled backslashes as one,
// "." and ".." resolved and a segment's closing dot dropped; a \\?\ path is
// taken as it stands.
bool SamePath(const std::u16string& a, const std::u16string& b);
