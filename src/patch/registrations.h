// The two URL scheme registrations under HKEY_CLASSES_ROOT: each value by
// the part it plays for the shell, and all of them in the order of their
// writes.
#pragma once

#include <string>
#include <vector>

enum class Scheme { Unreal, Ut2k3 };

// The scheme's key below the classes root, the name its links begin with:
// "unreal", "ut2k3".
std::u16string SchemeKey(Scheme scheme);

// The scheme as the messages name it: "unreal://", "ut2k3://".
std::u16string SchemeLink(Scheme scheme);

// The key whose default value is the command the shell runs for a clicked link.
std::u16string CommandKey(Scheme scheme);

// The handler copy in a UT2003 folder, which the ut2k3 command starts.
std::u16string HandlerFile(const std::u16string& ut2003Folder);

// What a value of a registration does for the shell.
enum class Part { DisplayName, UrlProtocol, Icon, DefaultVerb, MenuText, Command };

struct RegistryWrite {
    std::u16string key;
    std::u16string valueName;  // empty: the key's default value
    std::u16string value;
    Part part;  // which one it is, for a look at each of Writes() in turn
};

struct Registration {
    Scheme scheme;
    RegistryWrite displayName;  // the scheme key's default value
    RegistryWrite urlProtocol;  // "URL Protocol": the key is a URL scheme
    RegistryWrite icon;         // DefaultIcon: the icon shown for its links
    RegistryWrite defaultVerb;  // the shell key's default value: the verb a click runs
    RegistryWrite menuText;     // shell\open: the open verb's menu text
    RegistryWrite command;      // shell\open\command: what a clicked link runs

    // All six in the order of their writes, which differs between the two:
    // unreal:// names its default verb before its icon, ut2k3:// after it.
    std::vector<RegistryWrite> Writes() const;
};

// Points the unreal scheme at Unreal Tournament in utFolder.
Registration UnrealRegistration(const std::u16string& utFolder);

// Registers the ut2k3 scheme with the handler copy in ut2003Folder.
Registration Ut2k3Registration(const std::u16string& ut2003Folder);
