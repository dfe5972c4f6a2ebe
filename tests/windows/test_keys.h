// Keys of the real HKEY_CLASSES_ROOT for one test: a fresh name, and its
// removal with everything below it.
#pragma once

#include <string>

namespace testkeys {

// "velqor-test-<process>-<n>": a key name that no other test uses.
std::string FreshName();

// Removes the key and its subkeys from HKEY_CLASSES_ROOT.
void Delete(const std::string& name);

}  // namespace testkeys
