// The patch's looks at the registry: it goes on only on the registry's
// answer "there" or "not there", since a failed read taken for "not there"
// would have it create or save what it cannot see.
#pragma once

#include <cstdint>
#include <string>

#include "patch/registry_target.h"
#include "registry/basRegistry.h"

namespace patch {

// A key or value that could not be looked at: the patch cannot tell whether
// it is there, so it stops before writing anything.
struct LookupFailed {
    std::u16string key;  // with its root
    std::int32_t status;
};

// True when the key is there. Throws LookupFailed.
bool KeyThere(const RegistryTarget& target, const std::u16string& key);

// The value, there or not. Throws LookupFailed.
basRegistry::RawValue ValueThere(const RegistryTarget& target, const std::u16string& key,
                                 const std::u16string& valueName);

}  // namespace patch
