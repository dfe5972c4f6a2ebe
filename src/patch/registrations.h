// The two URL scheme registrations under HKEY_CLASSES_ROOT, in the order of
// their writes.
#pragma once

#include <string>
#include <vector>

struct RegistryWrite {
    std::u16string key;
    std::u16string valueName;  // empty: the key's default value
    std::u16string value;
};

// Points the unreal scheme at Unreal Tournament in utFolder.
std::vector<RegistryWrite> UnrealRegistration(const std::u16string& utFolder);

// Registers the ut2k3 scheme with the handler copy in ut2003Folder.
std::vector<RegistryWrite> Ut2k3Registration(const std::u16string& ut2003Folder);
