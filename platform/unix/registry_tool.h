// What velqor-reg's import and export need of the stand-in's registry beyond
// the five functions: removals with the registry editor's meaning, the
// listing of a key, and changes made all or nothing. HKEY_CLASSES_ROOT is the merged view here too, and a
// standard user's changes to the machine's keys give status 5.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "registry_db.h"

namespace unixsys {

// Removes the key with everything below it; in the view, the part that holds
// it (the user's classes where they do). 2 when it is not there.
std::int32_t DeleteKeyTree(sys::HKey root, const char* subKey);

// Removes a value of an open key. 2 when it is not there.
std::int32_t DeleteValue(sys::HKey key, const char* valueName);

// The key's values, and the stored names of its subkeys (in the view, those
// of both parts), each in the order of their names.
std::int32_t ListKey(sys::HKey root, const char* subKey, std::vector<std::string>& subkeys,
                     std::vector<std::pair<std::string, RegData>>& values);

// Makes every registry call of this process until EndChanges one change of
// the store: it takes the store's write lock now (waiting for another
// writer as a call does, then 32), and EndChanges keeps all the calls'
// changes (`keep`) or none of them. Other processes see none of them before.
std::int32_t BeginChanges();
std::int32_t EndChanges(bool keep);

}  // namespace unixsys
