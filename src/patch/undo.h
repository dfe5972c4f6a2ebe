// What a patch replaces, kept as a registry file that puts it back.
#pragma once

#include <string>
#include <vector>

#include "patch/registrations.h"
#include "patch/registry_target.h"
#include "platform.h"
#include "registry/reg_file.h"

namespace patch {

// The file beside the handler copy.
std::u16string UndoFile(const std::u16string& ut2003Folder);

// The registry as the writes find it, as a registry file puts it back: a key
// that is not there yet is deleted (the highest one missing), a value that is
// not there is removed, one that is comes back with its type and bytes.
// Keys are named as the registry editor names them; nothing above a
// registration's own key is ever deleted. Throws UndoLookupFailed when a key
// or value cannot be read.
std::vector<regfile::Key> SavedState(const RegistryTarget& target, const std::vector<RegistryWrite>& writes);

struct UndoLookupFailed {
    std::u16string key;  // with its root
    std::int32_t status;
};

// Adds to `file` what `saved` holds that `file` does not hold yet, so that the
// state from before the first patch is never replaced by one of Velqor's own.
// True when anything was added.
bool AddMissing(std::vector<regfile::Key>& file, const std::vector<regfile::Key>& saved);

}  // namespace patch
