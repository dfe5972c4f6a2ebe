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

// The value of the Exec key: the arguments, then %u for the link, with the
// escapes of a desktop file's string values applied on top.
std::string ExecValue(const std::vector<std::string>& command);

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

// Where the files go: $XDG_DATA_HOME/applications and
// $XDG_CONFIG_HOME/mimeapps.list, or under the home folder where those are not
// set or not absolute. Empty when neither gives an absolute folder.
struct Places {
    std::string applications;
    std::string mimeapps;
};
Places PlacesFor(std::string_view home, std::string_view dataHome, std::string_view configHome);

// A file's text as read: missing, read, or a reason it could not be read.
struct FileText {
    bool exists = false;
    std::string text;
    std::string failure;
};

// What registering needs of the system.
class Files {
public:
    virtual ~Files() = default;
    virtual FileText Read(const std::string& path) = 0;
    // Replaces the file whole, creating missing folders. Returns the reason it
    // failed, or the empty text.
    virtual std::string Write(const std::string& path, const std::string& text) = 0;
    // Refreshes the desktop database of the folder, where the tool for it exists.
    virtual void RefreshDatabase(const std::string& folder) = 0;
};

// The line for the user when registering the scheme failed for the reason given.
std::string FailureText(std::string_view scheme, const std::string& why);

// Writes the entry, then makes it the default. Returns the empty text, or a
// line for the user: what failed, or which default was replaced.
std::string Register(Files& files, const Places& places, std::string_view scheme,
                     const std::vector<std::string>& command);

}  // namespace desktop
