// A recording fake of the registry functions: an in-memory registry that
// logs every call, with failures on demand.
//
// Keys are paths in upper case: below HKEY_CLASSES_ROOT as they are named
// there for the machine's classes ("UNREAL\SHELL"), with their root in front
// for the user's ("HKEY_CURRENT_USER\SOFTWARE\CLASSES\UNREAL"). As on
// Windows, HKEY_CLASSES_ROOT shows a key of the user's classes ahead of the
// machine's and writes to it there; a new key goes to the machine's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform.h"

namespace fake {

struct RegistryCall {
    std::string function;  // "open", "create", "query" (and "queryw", the wide one), "set", "close"
    std::string key;       // the key path of the call (with its root in front but for
                           // HKEY_CLASSES_ROOT) or of the handle
    std::string value;     // the value name (query, set)
    std::uint32_t type;    // set: the type written
    std::string data;      // set: the bytes written; query: the bytes returned
    sys::HKey handle;      // open/create: the handle set; others: the handle given
    std::int32_t status;
};

struct StoredValue {
    std::uint32_t type;
    std::string data;
};

class Registry {
public:
    std::vector<RegistryCall> calls;
    // Stored values by key path and value name, both in upper case.
    std::map<std::string, std::map<std::string, StoredValue>> keys;
    // Statuses to return instead of success, by upper-case key path: for
    // failOpen whether the key is there or not, for failQuery for every value
    // of the key.
    std::map<std::string, std::int32_t> failCreate, failSet, failOpen, failQuery;
    // A standard Windows user: every create of a machine's key and every
    // write to one gives 5; the machine's keys can still be read. Also what
    // sys::IsAdministrator answers.
    bool standardUser = false;

    void Reset();
    void Put(const std::string& key, const std::string& value, std::uint32_t type, const std::string& data);
    bool Has(const std::string& key) const;
    const StoredValue* Get(const std::string& key, const std::string& value) const;
    std::vector<RegistryCall> CallsOf(const std::string& function) const;

    // Internals of the fake functions.
    std::map<sys::HKey, std::string> handles;
    sys::HKey nextHandle = 0x100;
};

Registry& registry();

// The account's folders of the undo file, as sys::UndoFolder gives them:
// set by each test (registry().Reset() leaves them), and made by it. With
// none set, or with a problem set, UndoFolder throws sys::Error.
struct UndoFolders {
    std::u16string machine, user;
    std::u16string problem;  // why the folder cannot be trusted, or empty
};
UndoFolders& undoFolders();

std::string Upper(std::string text);

}  // namespace fake
