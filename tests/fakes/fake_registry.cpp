/*
 * Answers registry calls from an in-memory store and logs each one with the status it gave, so a
 * test can plant keys and failures, run code, then read the log. A call's root and subkey become a
 * path, the path picks the user's or the machine's key, and open or create hands out a handle for
 * it. Query, set and close work from that handle alone. Everything but the undo folders lives in
 * one shared Registry, used without locking.
 */
#include "fakes/fake_registry.h"

#include <algorithm>
#include <cstring>

namespace fake {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

Registry& registry() {
    static Registry instance;
    return instance;
}

// A fresh Registry replaces the log, keys, planned failures, standardUser and open handles at
// once. Handle numbers start over too, so a handle kept from before may later name another key.
void Registry::Reset() { *this = Registry(); }

UndoFolders& undoFolders() {
    static UndoFolders folders;
    return folders;
}

// Stores directly, past the log, the planned failures and the standardUser check, so a test can
// lay down a machine key that the code under test may not write.
void Registry::Put(const std::string& key, const std::string& value, std::uint32_t type, const std::string& data) {
    std::string path = Upper(key);
    // Every key above it exists too.
    for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) keys[path.substr(0, at)];
    keys[path][Upper(value)] = {type, data};
}

bool Registry::Has(const std::string& key) const { return keys.count(Upper(key)) != 0; }

// The pointer leads into the map itself: a later set of the same value changes what it shows, and
// Reset leaves it dangling.
const StoredValue* Registry::Get(const std::string& key, const std::string& value) const {
    auto k = keys.find(Upper(key));
    if (k == keys.end()) return nullptr;
    auto v = k->second.find(Upper(value));
    return v == k->second.end() ? nullptr : &v->second;
}

std::vector<RegistryCall> Registry::CallsOf(const std::string& function) const {
    std::vector<RegistryCall> found;
    for (const RegistryCall& call : calls)
        if (call.function == function) found.push_back(call);
    return found;
}

}  // namespace fake

namespace sys {

using fake::registry;
using fake::Upper;

namespace {
// Returning the logged status lets an exit path log and answer in one statement, so the two cannot
// differ.
std::int32_t Record(fake::RegistryCall call) {
    registry().calls.push_back(call);
    return call.status;
}

const std::string* KeyOf(HKey handle) {
    auto it = registry().handles.find(handle);
    return it == registry().handles.end() ? nullptr : &it->second;
}

constexpr char userRoot[] = "HKEY_CURRENT_USER\\";
constexpr char userClasses[] = "HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\";

// The path of a call's key as recorded, or false for a root the fake lacks.
bool CallPath(HKey root, const std::string& subKey, std::string& path) {
    if (root == hkeyClassesRoot) path = subKey;
    else if (root == hkeyCurrentUser) path = userRoot + subKey;
    // The machine's classes are the paths below HKEY_CLASSES_ROOT.
    else if (root == hkeyLocalMachine && Upper(subKey).rfind("SOFTWARE\\CLASSES\\", 0) == 0) path = subKey.substr(17);
    else return false;
    return true;
}

// The key a path of a call stands for: below HKEY_CLASSES_ROOT the user's
// where it exists, else the machine's.
std::string Resolved(HKey root, const std::string& path) {
    // The test is on the full key, not on its parents: with only UT2K3 in the user's classes,
    // ut2k3\shell still resolves to the machine's UT2K3\SHELL.
    const std::string upper = Upper(path);
    if (root == hkeyClassesRoot && registry().Has(userClasses + upper)) return userClasses + upper;
    return upper;
}

bool Machine(const std::string& key) { return key.rfind(userRoot, 0) != 0; }

// Numbers count up and are not reused before a Reset, so a closed handle stays invalid instead of
// naming a newer key.
sys::HKey NewHandle(const std::string& key) {
    const sys::HKey handle = registry().nextHandle++;
    registry().handles[handle] = key;
    return handle;
}
}  // namespace

std::int32_t RegOpenKeyA(HKey root, const char* subKey, HKey* result) {
    std::string path;
    *result = 0;
    std::int32_t status = 2;
    if (!CallPath(root, subKey ? subKey : "", path)) return Record({"open", subKey ? subKey : "", "", 0, "", 0, 6});
    // Planned open failures go by the path as called, before Resolved. Those for query and set go
    // by the handle's key, which for a user's key begins with HKEY_CURRENT_USER.
    auto fail = registry().failOpen.find(Upper(path));
    if (fail != registry().failOpen.end()) {
        status = fail->second;
    } else if (registry().Has(Resolved(root, path))) {
        *result = NewHandle(Resolved(root, path));
        status = 0;
    }
    return Record({"open", path, "", 0, "", *result, status});
}

std::int32_t RegCreateKeyA(HKey root, const char* subKey, HKey* result) {
    std::string path;
    if (!CallPath(root, subKey ? subKey : "", path)) return Record({"create", subKey ? subKey : "", "", 0, "", *result, 6});
    auto fail = registry().failCreate.find(Upper(path));
    if (fail != registry().failCreate.end()) return Record({"create", path, "", 0, "", *result, fail->second});
    const std::string key = Resolved(root, path);
    if (!registry().Has(key)) {
        // Only a key that has to be made is refused here. A standard user's create of an existing
        // machine key succeeds, and the refusal comes at the set.
        if (registry().standardUser && Machine(key)) {
            *result = 0;
            return Record({"create", path, "", 0, "", 0, 5});
        }
        for (std::size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1))
            registry().keys[key.substr(0, at)];
        registry().keys[key];
    }
    *result = NewHandle(key);
    return Record({"create", path, "", 0, "", *result, 0});
}

std::int32_t RegQueryValueExA(HKey key, const char* valueName, std::uint32_t*, std::uint32_t* type,
                              unsigned char* data, std::uint32_t* size) {
    std::string name = valueName ? valueName : "";
    const std::string* path = KeyOf(key);
    if (!path) return Record({"query", "", name, 0, "", key, 6});
    auto fail = registry().failQuery.find(*path);
    if (fail != registry().failQuery.end()) return Record({"query", *path, name, 0, "", key, fail->second});
    const fake::StoredValue* value = registry().Get(*path, name);
    if (!value) return Record({"query", *path, name, 0, "", key, 2});
    if (type) *type = value->type;
    std::int32_t status = 0;
    std::string returned;
    if (data) {
        // A buffer too small gets no bytes, but *size still reports the need: "open" with its NUL
        // is 5 bytes, so a size of 4 gives 234 and sets *size to 5. A null data asks for the type
        // and size alone and gives 0.
        if (*size < value->data.size()) {
            status = 234;
        } else {
            std::memcpy(data, value->data.data(), value->data.size());
            returned = value->data;
        }
    }
    *size = static_cast<std::uint32_t>(value->data.size());
    return Record({"query", *path, name, value->type, returned, key, status});
}

// Texts widened byte by byte: the fakes' texts are ASCII.
std::int32_t RegQueryValueExW(HKey key, const char16_t* valueName, std::uint32_t*, std::uint32_t* type,
                              unsigned char* data, std::uint32_t* size) {
    std::string name;
    for (const char16_t* c = valueName; c && *c; ++c) name += static_cast<char>(*c);
    const std::string* path = KeyOf(key);
    if (!path) return Record({"queryw", "", name, 0, "", key, 6});
    auto fail = registry().failQuery.find(*path);
    if (fail != registry().failQuery.end()) return Record({"queryw", *path, name, 0, "", key, fail->second});
    const fake::StoredValue* value = registry().Get(*path, name);
    if (!value) return Record({"queryw", *path, name, 0, "", key, 2});
    std::string bytes = value->data;
    // Stored text has one byte a character, so each gains a zero high byte: 5 bytes become 10, and
    // *size counts the widened bytes. Other types go out as stored.
    if (value->type == regSz || value->type == regExpandSz || value->type == regMultiSz) {
        bytes.clear();
        for (char c : value->data) bytes += {c, '\0'};
    }
    if (type) *type = value->type;
    std::int32_t status = 0;
    if (data) {
        if (*size < bytes.size()) {
            status = 234;
        } else {
            std::memcpy(data, bytes.data(), bytes.size());
        }
    }
    *size = static_cast<std::uint32_t>(bytes.size());
    return Record({"queryw", *path, name, value->type, data ? bytes : "", key, status});
}

std::int32_t RegSetValueExA(HKey key, const char* valueName, std::uint32_t, std::uint32_t type,
                            const unsigned char* data, std::uint32_t size) {
    std::string name = valueName ? valueName : "";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string* path = KeyOf(key);
    if (!path) return Record({"set", "", name, type, bytes, key, 6});
    auto fail = registry().failSet.find(*path);
    if (fail != registry().failSet.end()) return Record({"set", *path, name, type, bytes, key, fail->second});
    if (registry().standardUser && Machine(*path)) return Record({"set", *path, name, type, bytes, key, 5});
    registry().keys[*path][Upper(name)] = {type, bytes};
    return Record({"set", *path, name, type, bytes, key, 0});
}

std::int32_t RegCloseKey(HKey key) {
    auto it = registry().handles.find(key);
    // The path is copied before the erase because the log entry needs it. A second close of the
    // same handle finds nothing and logs 6 with an empty path.
    std::string path = it == registry().handles.end() ? "" : it->second;
    std::int32_t status = it == registry().handles.end() ? 6 : 0;
    if (it != registry().handles.end()) registry().handles.erase(it);
    return Record({"close", path, "", 0, "", key, status});
}

bool IsAdministrator() { return !registry().standardUser; }

std::u16string UndoFolder(bool machine, bool) {
    const fake::UndoFolders& folders = fake::undoFolders();
    const std::u16string& folder = machine ? folders.machine : folders.user;
    // Checked before the problem, so a test that sets a problem but no folder gets this error
    // instead.
    if (folder.empty()) throw Error(errPathFileAccess, u"the test gave the fake registry no undo folder");
    if (!folders.problem.empty()) throw Error(errPermissionDenied, folders.problem);
    return folder;
}

}  // namespace sys
