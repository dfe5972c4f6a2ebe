/*
 * Asks the registry for a key or a value and passes both results through one check, so an
 * unanswered look throws before a caller can read `there`.
 */
#include "patch/lookups.h"

namespace patch {

namespace {

void CheckAnswered(const basRegistry::Lookup& lookup, const RegistryTarget& target, const std::u16string& key) {
    if (!lookup.Answered()) throw LookupFailed{target.Name(key), lookup.status};
}

}  // namespace

bool KeyThere(const RegistryTarget& target, const std::u16string& key) {
    const basRegistry::Lookup lookup = basRegistry::LookUpKey(target.root, target.Path(key));
    CheckAnswered(lookup, target, key);
    return lookup.there;
}

basRegistry::RawValue ValueThere(const RegistryTarget& target, const std::u16string& key,
                                 const std::u16string& valueName) {
    basRegistry::RawValue value = basRegistry::QueryRaw(target.root, target.Path(key), valueName);
    CheckAnswered(value, target, key);
    return value;
}

}  // namespace patch
