// Where the scheme registrations are read and written: a root key, and the
// path that stands before each registration's key below it.
#pragma once

#include <string>

#include "platform.h"

struct RegistryTarget {
    sys::HKey root;
    const char16_t* rootName;   // as Windows names the root in messages
    const char16_t* keyPrefix;  // empty, or a path that ends in a backslash

    // The key's path below the root.
    std::u16string Path(const std::u16string& key) const { return keyPrefix + key; }
    // The key's full name: "HKEY_CURRENT_USER\Software\Classes\ut2k3".
    std::u16string Name(const std::u16string& key) const { return rootName + (u"\\" + Path(key)); }
};

// HKEY_CLASSES_ROOT, which every read goes through: Windows shows there this
// user's classes merged over the machine's. A write there changes the
// machine's classes, unless the key exists in the user's.
inline constexpr RegistryTarget classesRoot{sys::hkeyClassesRoot, u"HKEY_CLASSES_ROOT", u""};

// This Windows user's own classes: seen in HKEY_CLASSES_ROOT by this user
// alone, ahead of the machine's, and writable without an administrator.
inline constexpr RegistryTarget userClasses{sys::hkeyCurrentUser, u"HKEY_CURRENT_USER", u"Software\\Classes\\"};

// The machine's classes, which HKEY_CLASSES_ROOT shows where the user's
// classes do not hold a key: named in the undo file only.
inline constexpr RegistryTarget machineClasses{sys::hkeyLocalMachine, u"HKEY_LOCAL_MACHINE", u"Software\\Classes\\"};
