// What the Linux stand-in's pieces share, beyond platform.h.
#pragma once

#include <string>
#include <string_view>

namespace unixsys {

// The system root: the registry store and one folder per drive
// (c: is drive_c, z: is the host's /). VELQOR_SYSTEM_ROOT chooses it; the
// default is velqor/system under the user's XDG data folder. Created on first use.
std::string SystemRoot();

// The registry store's file inside the system root.
std::string RegistryStorePath();

// The host path (UTF-8) of a Windows path given in ANSI: drive letter,
// backslashes or slashes, names matched without regard to case where a
// matching name exists. A path without a drive letter is taken as relative to
// the current folder.
std::string HostPath(std::string_view windowsPath);

// The Windows path (UTF-16) of a host path: inside a drive folder of the root
// under that drive, elsewhere under z:.
std::u16string WindowsPath(const std::string& hostPath);

// Name comparison as Windows does it for keys and files: case folded beyond ASCII.
std::u16string FoldCase(std::u16string_view name);

// UTF-8 for host file names and terminal output, and back.
std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view utf8);

// UTF-8 host text of an ANSI text, and back.
std::string AnsiToHost(std::string_view ansi);
std::string HostToAnsi(std::string_view host);

// The program's arguments, kept by main() for CommandLineText.
void SetArguments(int argc, char** argv);

// Handles window events until no window is loaded.
void RunEventLoop();

// The status set with sys::SetExitStatus, for main() to return.
int ExitStatus();

}  // namespace unixsys
