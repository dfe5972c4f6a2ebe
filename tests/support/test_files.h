// Files for tests, named by Windows paths as the program names them.
#pragma once

#include <string>

namespace testfiles {

// A fresh, empty folder as a Windows path without a closing backslash. On the
// stand-in it lies in a fresh system root, which this also selects.
std::u16string FreshFolder();

// Makes the folder the current one, for relative paths.
void EnterFolder(const std::u16string& path);

void WriteFile(const std::u16string& path, const std::string& contents);
// A file that the system may start as a program (on Linux: executable).
void WriteProgram(const std::u16string& path, const std::string& contents);
void MakeFolder(const std::u16string& path);
bool IsFile(const std::u16string& path);
std::string ReadFile(const std::u16string& path);

// Makes a folder for a game install: folder\system\<exe>.
void MakeGame(const std::u16string& folder, const std::u16string& exe);

}  // namespace testfiles
