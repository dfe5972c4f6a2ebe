// Registering a URL scheme with a Linux desktop: the desktop entry and the
// mimeapps.list line that the freedesktop Desktop Entry and MIME Applications
// specifications describe, and the order in which they are written.
//
// Both platforms use it: the stand-in on Linux, and velqor.exe under Wine. Pure
// text handling; the system's part (reading and writing files, the desktop
// database) comes in through Files. Texts are UTF-8, paths are Unix paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// One argument of an Exec key: as it is, or in double quotes with the Exec
// escapes when it holds a reserved character; a percent sign doubled.
std::string ExecArgument(std::string_view argument);

// Why a path cannot go into a desktop entry's Exec, to follow "the path X ",
// or the empty text. Every reader must get it back exactly, without a shell:
// it must be UTF-8 text without control characters (the Exec value cannot
// carry them) and without a percent sign (GIO looks for the program before it
// undoes %%, and xdg-open's generic mode never does). Quoting, which the
// generic mode cannot read, is needed only for unusual paths (blanks, quotes,
// shell characters).
std::string ExecPathProblem(std::string_view path);

// A text as a POSIX shell reads it back whole: in single quotes.
std::string ShellQuoted(std::string_view text);

// The link as it was clicked, from what a desktop handed an entry's %u: each
// byte that no URI can hold (RFC 3986: a blank, a control character, a byte of
// a letter outside ASCII, and " < > \ ^ ` { | }) written as %XX, and nothing
// else changed. KDE's KIO hands links on decoded (%20 as a blank, %C3%BC as
// the letter in UTF-8); a link that a browser handed on, already a URI, stays
// as it is. So the text that goes on holds no blank and no quote: one
// argument whatever reads it.
std::string AsUri(std::string_view link);

// The launcher that a Wine desktop entry runs with /bin/sh: it writes the link
// as AsUri does, then starts the program (a Windows path) in the prefix
// directly with the Wine loader, the link as its one argument, so that no
// shell of Wine's (start, ShellExecute) comes between to expand %NAME% in the
// link. Without a blank, a tab or a double quote in it, the Wine loader
// writes the link into the program's command line exactly as it is.
std::string WineLauncherText(std::string_view scheme, std::string_view prefix, std::string_view loader,
                             std::string_view program);

// The value of the Exec key: the arguments, then %u for the link, with the
// escapes of a desktop file's string values applied on top.
std::string ExecValue(const std::vector<std::string>& command);

// The arguments of an Exec value, read back as the Desktop Entry rules read
// them (the string escapes, the quoting, %% as %); field codes such as %u
// stay as they are. ExecArguments(ExecValue(command)) is the command and "%u".
std::vector<std::string> ExecArguments(std::string_view value);

// "velqor-<scheme>.desktop": the entry's file name and desktop file ID.
std::string EntryName(std::string_view scheme);

// The whole desktop entry that hands links of the scheme to the command.
std::string EntryText(std::string_view scheme, const std::vector<std::string>& command);

// mimeapps.list with Velqor's entry as the default for x-scheme-handler/<scheme>.
// Every other line stays as it was. The IDs listed before stay listed after
// Velqor's (the desktop falls back on them if the entry goes away), and
// `replaced` names the one that was the default, unless that was Velqor's own.
struct MimeApps {
    std::string text;
    std::string replaced;
};
MimeApps WithDefault(std::string_view mimeapps, std::string_view scheme);

// The desktop database of the entries' folder (mimeinfo.cache, which
// update-desktop-database writes) with Velqor's entry listed first for
// x-scheme-handler/<scheme>, as WithDefault lists it; every other line stays.
std::string WithCacheEntry(std::string_view cache, std::string_view scheme);

// Where the files go: $XDG_DATA_HOME/applications and
// $XDG_CONFIG_HOME/mimeapps.list, or under the home folder where those are not
// set or not absolute. Empty when neither gives an absolute folder.
// `genericXdgOpen`: xdg-open detects no desktop in this session (see below);
// `xdgOpen`: the xdg-open that browsers run here, or the empty text where
// none was found.
struct Places {
    std::string applications;
    std::string mimeapps;
    bool genericXdgOpen = false;
    std::string xdgOpen;
};
Places PlacesFor(std::string_view home, std::string_view dataHome, std::string_view configHome);

// Whether xdg-open (xdg-utils 1.1.3 and 1.2.1 alike) detects a desktop from
// the session's variables, as it does before it asks D-Bus or the X root
// window, and hands links to that desktop's opener. Without one it falls back
// on its generic mode, which splits Exec at blanks without reading quotes;
// Chromium hands links to xdg-open, Firefox to GIO, which reads entries whole
// either way. `variable` gives a variable's value, or the empty text.
bool XdgOpenDetectsDesktop(std::string (*variable)(const char* name));

// What the generic mode of an xdg-open script (its text) makes of a link of
// the scheme, from the script's own test for a URL scheme, the one pattern
// that it matches links against: a link (1.2.1 opens it with the scheme's
// entry), a file name (1.1.3 for a scheme that holds a digit), or unknown
// (no such pattern: not xdg-utils' script, or one written otherwise).
// `version` is the xdg-utils version that the script gives, when it does.
struct GenericReading {
    enum Kind { Link, FileName, Unknown } kind = Unknown;
    std::string version;
};
GenericReading GenericXdgOpenReads(std::string_view script, std::string_view scheme);

// A file's text as read: missing, read, or a reason it could not be read. A
// link is followed. What is not a regular file (a folder, a FIFO, a device) is
// not opened for reading, and a file without write permission is not written.
struct FileText {
    bool exists = false;
    bool regular = true;    // false: something other than a regular file is there
    bool readOnly = false;  // a regular file that the user made read-only
    std::string text;
    std::string failure;
};

// Whether a write to a path that is a symbolic link replaces the link (the
// desktop entries, Velqor's own files) or the file it names (mimeapps.list,
// which a user may keep with other settings elsewhere).
enum class Link { Replace, Follow };

// What registering needs of the system.
class Files {
public:
    virtual ~Files() = default;
    virtual FileText Read(const std::string& path) = 0;
    // Replaces the file whole, creating missing folders: the text goes into a
    // new file beside it, under a random name created exclusively (a planted
    // file or link under that name is never written through), which is then
    // renamed over it. What an earlier write that was ended midway left beside
    // the file, under exactly that name form, is removed first. Returns the
    // reason it failed, or the empty text.
    virtual std::string Write(const std::string& path, const std::string& text, Link link) = 0;
    // Refreshes the desktop database of the folder with the desktop's tool
    // for it; false where the tool is not there (or could not be started).
    virtual bool RefreshDatabase(const std::string& folder) = 0;
};

// The line for the user when registering the scheme failed for the reason given.
std::string FailureText(std::string_view scheme, const std::string& why);

// What the entry's Exec starts for a link: the program and its arguments, the
// link after them; and a launcher file that the command reads, written first
// (under Wine), or none.
struct Handler {
    std::vector<std::string> command;
    std::string launcherPath;
    std::string launcherText;
};

// Looks at mimeapps.list, writes the launcher and the entry, then makes the
// entry the default and refreshes the desktop database, or, without the tool
// for it, adds the entry to the database itself. A path that Exec cannot
// carry exactly, and a mimeapps.list that is not a regular file or is
// read-only, write nothing.
// Returns the empty text, or lines for the user: what failed or was left
// alone, or which default was replaced, or that the entry there sent the
// links to another Wine prefix or system root; and, where xdg-open detects no
// desktop, which links it cannot open there and what opens them instead, as
// the xdg-open found (read through `files`) shows: nothing where none was
// found or its generic mode cannot be told.
std::string Register(Files& files, const Places& places, std::string_view scheme, const Handler& handler);

}  // namespace desktop
