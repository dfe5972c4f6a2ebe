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

void Registry::Reset() { *this = Registry(); }

void Registry::Put(const std::string& key, const std::string& value, std::uint32_t type, const std::string& data) {
    std::string path = Upper(key);
    // Every key above it exists too.
    for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) keys[path.substr(0, at)];
    keys[path][Upper(value)] = {type, data};
}

bool Registry::Has(const std::string& key) const { return keys.count(Upper(key)) != 0; }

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
std::int32_t Record(fake::RegistryCall call) {
    registry().calls.push_back(call);
    return call.status;
}

const std::string* KeyOf(HKey handle) {
    auto it = registry().handles.find(handle);
    return it == registry().handles.end() ? nullptr : &it->second;
}
}  // namespace

std::int32_t RegOpenKeyA(HKey root, const char* subKey, HKey* result) {
    std::string path = subKey ? subKey : "";
    *result = 0;
    std::int32_t status = 2;
    auto fail = registry().failOpen.find(Upper(path));
    if (fail != registry().failOpen.end()) {
        status = fail->second;
    } else if (root == hkeyClassesRoot && registry().Has(path)) {
        *result = registry().nextHandle++;
        registry().handles[*result] = Upper(path);
        status = 0;
    }
    return Record({"open", path, "", 0, "", *result, status});
}

std::int32_t RegCreateKeyA(HKey root, const char* subKey, HKey* result) {
    std::string path = subKey ? subKey : "";
    auto fail = registry().failCreate.find(Upper(path));
    if (root != hkeyClassesRoot || fail != registry().failCreate.end()) {
        return Record({"create", path, "", 0, "", *result, fail == registry().failCreate.end() ? 6 : fail->second});
    }
    std::string upper = Upper(path);
    for (std::size_t at = upper.find('\\'); at != std::string::npos; at = upper.find('\\', at + 1))
        registry().keys[upper.substr(0, at)];
    registry().keys[upper];
    *result = registry().nextHandle++;
    registry().handles[*result] = upper;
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
    registry().keys[*path][Upper(name)] = {type, bytes};
    return Record({"set", *path, name, type, bytes, key, 0});
}

std::int32_t RegCloseKey(HKey key) {
    auto it = registry().handles.find(key);
    std::string path = it == registry().handles.end() ? "" : it->second;
    std::int32_t status = it == registry().handles.end() ? 6 : 0;
    if (it != registry().handles.end()) registry().handles.erase(it);
    return Record({"close", path, "", 0, "", key, status});
}

}  // namespace sys
