// What the Linux stand-in's pieces share, beyond platform.h.
//
// The stand-in implements platform.h on Linux as far as this program needs it:
// - Registry: the five ANSI functions over a SQLite store in the system root
//   (registry.cpp, registry_db.cpp), under the four predefined roots
//   HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_USERS;
//   HKEY_CLASSES_ROOT is the merged view of the machine's and the user's
//   Software\Classes. The system root stands for an administrator or, as
//   its store's setting says, a standard user, to whom every write to
//   HKEY_LOCAL_MACHINE gives status 5.
// - Paths: Windows paths on one folder per drive in the system root, names
//   matched without regard to case (system_root.cpp).
// - Text: Windows-1252 as the ANSI code page, from a table (ansi.cpp).
// - Processes: a command text started as Windows starts it (process.cpp),
//   the copy of a file (file_copy.cpp, temporary_file.cpp), whether a file is
//   a whole program (whole_program.cpp), the command line
//   (command_line.cpp), the running program (program.cpp), its exit status
//   (shared/exit_status.cpp).
// - The Linux desktop: URL schemes registered as desktop entries (desktop.cpp).
// - Objects: one COM class, "Scripting.FileSystemObject", with one method,
//   FileExists (object.cpp).
// - Windows on FLTK: sys::Form (form.cpp), the message box (message_box.cpp),
//   the folder picker and its shell functions (folder_picker.cpp, shell.cpp),
//   ShellExecuteA through xdg-open (shell_execute.cpp), the report of
//   unhandled errors (report.cpp), the entry point (entry.cpp).
//
// It deliberately ignores what this program never relies on:
// - Message box styles: every box has one OK button and no icon.
// - ShellExecuteA's owner, parameters, folder and show command; an operation
//   other than "open" fails, and xdg-open's own failure is never seen.
// - Value types beyond the three the program tells apart (REG_SZ, REG_DWORD,
//   anything else as raw bytes): a value keeps the type number and bytes it
//   was written with (Windows keeps REG_SZ text in UTF-16 and converts it for
//   the ANSI functions; here it stays ANSI).
// - Registry security beyond the standard user's read-only machine keys, and
//   volatile keys.
// - The window style of a started program: it only travels to the program in
//   VELQOR_WINDOW_STYLE.
// - The folder picker's root and display-name fields (it always starts at the
//   computer, and leaves pszDisplayName and iImage as they were), and
//   BIF_DONTGOBELOWDOMAIN (there is no network).
// - StatusText knows the wording of the codes that the stand-in returns.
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

// The host path (UTF-8) of a Windows path given in UTF-16, as HostPath maps
// one: for the wide functions, which take any character.
std::string HostPath(std::u16string_view windowsPath);

// Files written whole beside their destination (temporary_file.cpp): a new
// file named PATH + MARK + 16 random lower-case hexadecimal digits, created
// exclusively without following a link, mode 0600, and locked with flock
// until the writer has renamed it into place. Returns its descriptor and puts
// its name into `temporary`; -1 with errno set on failure.
int CreateTemporaryBeside(const std::string& path, std::string_view mark, std::string& temporary);
// Whether the descriptor's file still stands under the temporary name.
bool IsTemporaryOf(int fd, const std::string& temporary);
// Whether NAME is FILE-NAME + MARK + 16 lower-case hexadecimal digits: the
// exact form of the temporary names, letter case included.
bool IsTemporaryName(std::string_view name, std::string_view fileName, std::string_view mark);
// Removes what writers ended midway left beside PATH under exactly that name
// form: unlocked files, and links (never what they name). Writes in progress,
// in any process, hold their lock and stay.
void RemoveLeftoversBeside(const std::string& path, std::string_view mark);

// The program's arguments, kept by main() for CommandLineText.
void SetArguments(int argc, char** argv);

// Handles window events until no window is loaded.
void RunEventLoop();


}  // namespace unixsys
