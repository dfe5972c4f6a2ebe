// The registry functions over the stand-in's store (registry_db.cpp): handles,
// ANSI names and the Win32 argument rules. Only the registry functions (and
// velqor-reg's own, registry_tool.h) have external linkage here, so that
// tests can replace them all with a fake.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform.h"
#include "registry_db.h"
#include "registry_tool.h"
#include "unix.h"

namespace {

// Windows' limits on names, in characters.
constexpr std::size_t maxKeyName = 255;
constexpr std::size_t maxValueName = 16383;

// HKEY_USERS, the one predefined root that the program never names.
const sys::HKey hkeyUsers = static_cast<sys::HKey>(static_cast<std::intptr_t>(std::int32_t(0x80000003u)));

std::int64_t RootId(sys::HKey key) {
    if (key == sys::hkeyClassesRoot) return unixsys::classesRootId;
    if (key == sys::hkeyCurrentUser) return unixsys::currentUserId;
    if (key == sys::hkeyLocalMachine) return unixsys::localMachineId;
    if (key == hkeyUsers) return unixsys::usersId;
    return 0;
}

// A key that a handle or a root stands for. HKEY_CLASSES_ROOT and the keys
// opened below it are keys of the merged view, as Windows documents it
// ("Merged View of HKEY_CLASSES_ROOT"): the same path below the user's and
// the machine's Software\Classes. A key that exists in the user's classes is
// read from there and takes the values written to it; else the machine's.
struct OpenKey {
    std::int64_t root = 0;  // the predefined root it lies under
    std::int64_t id = 0;    // the key in the store; in the view, the key written to
    // The view only: the path below Software\Classes, and the key in each part
    // (0 where it is not), as they were when it was opened.
    bool merged = false;
    std::vector<unixsys::RegName> path;
    std::int64_t user = 0, machine = 0;
};

// Handles are counted up, spaced like Windows handles and below the
// predefined ones; a closed handle is not given out again until the count
// wraps, so that a stale handle is refused rather than aliasing another key.
constexpr sys::HKey handleStep = 4;
constexpr sys::HKey handleEnd = 0x80000000u;

class Registry {
public:
    std::mutex lock;

    // The store is opened on the first call that needs it, and again on a
    // later call when that failed.
    std::int32_t Db(unixsys::RegistryDb*& db) {
        if (!db_) {
            std::string path;
            try {
                path = unixsys::RegistryStorePath();
            } catch (...) {
                return sys::statusRegistryIoFailed;
            }
            if (std::int32_t status = unixsys::RegistryDb::Open(path, db_)) return status;
        }
        db = db_.get();
        return 0;
    }

    // The key of an open handle or a predefined root; false for neither.
    // HKEY_CLASSES_ROOT itself is looked up afresh each time (ResolveView).
    bool Resolve(sys::HKey key, OpenKey& found) const {
        if (std::int64_t root = RootId(key)) {
            found = OpenKey{root, root, root == unixsys::classesRootId, {}, 0, 0};
            return true;
        }
        auto it = open_.find(key);
        if (it == open_.end()) return false;
        found = it->second;
        return true;
    }

    sys::HKey NewHandle(OpenKey key) {
        do {
            next_ += handleStep;
            if (next_ >= handleEnd) next_ = handleStep;
        } while (open_.count(next_));
        open_.emplace(next_, std::move(key));
        return next_;
    }

    bool Close(sys::HKey key) { return RootId(key) || open_.erase(key) == 1; }

private:
    std::unique_ptr<unixsys::RegistryDb> db_;
    std::unordered_map<sys::HKey, OpenKey> open_;
    sys::HKey next_ = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

unixsys::RegName Name(std::u16string_view name) {
    return {unixsys::Utf8(name), unixsys::Utf8(unixsys::FoldCase(name))};
}

unixsys::RegName ValueName(const char* ansi) { return Name(sys::FromAnsi(ansi ? ansi : "")); }

// The names of a key path. Doubled and closing backslashes separate nothing,
// as in Windows; a leading one is a bad path, except one when opening below
// HKEY_CLASSES_ROOT, which Windows takes as the root itself (a lone one too).
std::int32_t SplitPath(const char* ansi, bool leadingAllowed, std::vector<unixsys::RegName>& names) {
    const std::u16string path = sys::FromAnsi(ansi ? ansi : "");
    std::size_t from = 0;
    if (leadingAllowed && !path.empty() && path[0] == u'\\' && (path.size() == 1 || path[1] != u'\\')) from = 1;
    if (from < path.size() && path[from] == u'\\') return sys::statusBadPathname;
    while (from < path.size()) {
        std::size_t end = path.find(u'\\', from);
        if (end == std::u16string::npos) end = path.size();
        if (end - from > maxKeyName) return sys::statusInvalidParameter;
        if (end > from) names.push_back(Name(std::u16string_view(path).substr(from, end - from)));
        from = end + 1;
    }
    return 0;
}

std::vector<unixsys::RegName> Joined(std::vector<unixsys::RegName> path, const std::vector<unixsys::RegName>& more) {
    path.insert(path.end(), more.begin(), more.end());
    return path;
}

// Finds the view's key at `path` in both parts; the key written to is the
// user's where it exists. Status 2 when neither part holds it.
std::int32_t FindInView(unixsys::RegistryDb& db, std::vector<unixsys::RegName> path, OpenKey& key) {
    const std::vector<unixsys::RegName> below = Joined(unixsys::ClassesPath(), path);
    std::int64_t user = 0, machine = 0;
    if (std::int32_t status = db.FindBoth(unixsys::currentUserId, unixsys::localMachineId, below, user, machine))
        return status;
    if (!user && !machine) return sys::statusFileNotFound;
    key = OpenKey{user ? unixsys::currentUserId : unixsys::localMachineId, user ? user : machine, true,
                  std::move(path), user, machine};
    return 0;
}

// A standard user may read the machine's keys but not change them.
std::int32_t MayWrite(unixsys::RegistryDb& db, std::int64_t root) {
    if (root != unixsys::localMachineId) return 0;
    bool standard = false;
    if (std::int32_t status = db.StandardUser(standard)) return status;
    return standard ? sys::statusAccessDenied : 0;
}

// The key `names` below `parent`, found or, for a create, made: in the view,
// a key missing from both parts is made in the machine's classes.
std::int32_t Find(unixsys::RegistryDb& db, const OpenKey& parent, const std::vector<unixsys::RegName>& names,
                  bool create, OpenKey& key) {
    if (parent.merged) {
        const std::vector<unixsys::RegName> path = Joined(parent.path, names);
        std::int32_t status = FindInView(db, path, key);
        if (status != sys::statusFileNotFound || !create) return status;
        if ((status = MayWrite(db, unixsys::localMachineId))) return status;
        std::int64_t made = 0;
        if ((status = db.CreateKey(unixsys::localMachineId, Joined(unixsys::ClassesPath(), path), made))) return status;
        key = OpenKey{unixsys::localMachineId, made, true, path, 0, made};
        return 0;
    }
    key = OpenKey();
    key.root = parent.root;
    std::int32_t status = db.FindKey(parent.id, names, key.id);
    if (status != sys::statusFileNotFound || !create) return status;
    if ((status = MayWrite(db, parent.root))) return status;
    return db.CreateKey(parent.id, names, key.id);
}

std::int32_t OpenOrCreate(sys::HKey key, const char* subKey, sys::HKey* result, bool create) {
    if (!result) return sys::statusInvalidParameter;
    *result = 0;
    // Opening the key itself gives back the handle passed in, unchecked, as
    // Windows does.
    if (!create && (!subKey || !*subKey)) {
        *result = key;
        return 0;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // A closed or invalid handle is reported as such before the path is judged.
    OpenKey parent;
    if (!registry.Resolve(key, parent)) return sys::statusInvalidHandle;
    std::vector<unixsys::RegName> names;
    if (std::int32_t status = SplitPath(subKey, !create && key == sys::hkeyClassesRoot, names)) return status;
    // Creating the key itself gives a new handle, except for a predefined
    // root, which stays its own; so does opening the root as "\".
    if (names.empty()) {
        *result = RootId(key) ? key : registry.NewHandle(parent);
        return 0;
    }
    unixsys::RegistryDb* db;
    if (std::int32_t status = registry.Db(db)) return status;
    OpenKey found;
    std::int32_t status = Find(*db, parent, names, create, found);
    if (status == 0) *result = registry.NewHandle(std::move(found));
    return status;
}

// Runs a value operation on the key of an open handle or root, with the store
// open and the registry locked for the whole call. The operation gets the key
// its values are read from and written to.
template <typename Operation>
std::int32_t OnValueOf(sys::HKey key, Operation operation) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    OpenKey open;
    if (!registry.Resolve(key, open)) return sys::statusInvalidHandle;
    unixsys::RegistryDb* db;
    if (std::int32_t status = registry.Db(db)) return status;
    return operation(*db, open);
}

// The two queries: the value's type and bytes, texts widened for the wide one.
std::int32_t Query(sys::HKey key, const std::string& foldedName, bool wide, std::uint32_t* reserved,
                   std::uint32_t* type, unsigned char* data, std::uint32_t* size) {
    if (reserved || (data && !size)) return sys::statusInvalidParameter;
    return OnValueOf(key, [&](unixsys::RegistryDb& db, OpenKey& open) {
        // The values of HKEY_CLASSES_ROOT itself are those of a Software\Classes.
        if (open.merged && open.path.empty()) {
            if (std::int32_t status = FindInView(db, {}, open)) return status;
        }
        unixsys::RegData value;
        if (std::int32_t status = db.GetValue(open.id, foldedName, value)) return status;
        if (wide && (value.type == sys::regSz || value.type == sys::regExpandSz || value.type == sys::regMultiSz)) {
            std::string bytes;
            for (char16_t c : sys::FromAnsi(value.bytes)) {
                bytes += static_cast<char>(c & 0xff);
                bytes += static_cast<char>(c >> 8);
            }
            value.bytes = std::move(bytes);
        }
        const auto needed = static_cast<std::uint32_t>(value.bytes.size());
        if (type) *type = value.type;
        if (data) {
            if (*size < needed) {
                *size = needed;
                return sys::statusMoreData;
            }
            std::memcpy(data, value.bytes.data(), needed);
        }
        if (size) *size = needed;
        return std::int32_t(0);
    });
}

}  // namespace

namespace sys {

std::int32_t RegOpenKeyA(HKey key, const char* subKey, HKey* result) {
    return OpenOrCreate(key, subKey, result, false);
}

std::int32_t RegCreateKeyA(HKey key, const char* subKey, HKey* result) {
    return OpenOrCreate(key, subKey, result, true);
}

std::int32_t RegQueryValueExA(HKey key, const char* valueName, std::uint32_t* reserved, std::uint32_t* type,
                              unsigned char* data, std::uint32_t* size) {
    return Query(key, ValueName(valueName).folded, false, reserved, type, data, size);
}

// The store keeps texts as the ANSI functions wrote them; the wide query gives
// them in UTF-16LE, as Windows converts between the two.
std::int32_t RegQueryValueExW(HKey key, const char16_t* valueName, std::uint32_t* reserved, std::uint32_t* type,
                              unsigned char* data, std::uint32_t* size) {
    return Query(key, Name(valueName ? valueName : u"").folded, true, reserved, type, data, size);
}

std::int32_t RegSetValueExA(HKey key, const char* valueName, std::uint32_t reserved, std::uint32_t type,
                            const unsigned char* data, std::uint32_t size) {
    (void)reserved;  // ignored, as Windows does
    if (!data && size) return sys::statusNoAccess;
    if (valueName && std::strlen(valueName) > maxValueName) return sys::statusInvalidParameter;
    // A text whose closing NUL the caller left out of the size keeps it when
    // the byte after the counted data is that NUL, as Windows does.
    const bool text = type == regSz || type == regExpandSz || type == regMultiSz;
    if (text && size && data[size - 1] != 0 && data[size] == 0) ++size;
    return OnValueOf(key, [&](unixsys::RegistryDb& db, OpenKey& open) {
        if (open.merged && open.path.empty()) {
            std::int32_t status = FindInView(db, {}, open);
            if (status == sys::statusFileNotFound) {
                // Neither part holds its classes yet: the machine's are made.
                open = OpenKey();
                open.root = unixsys::localMachineId;
                if (!(status = MayWrite(db, open.root)))
                    status = db.CreateKey(unixsys::localMachineId, unixsys::ClassesPath(), open.id);
            }
            if (status != 0) return status;
        }
        if (std::int32_t status = MayWrite(db, open.root)) return status;
        return db.SetValue(open.id, ValueName(valueName), type, data, size);
    });
}

std::int32_t RegCloseKey(HKey key) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.Close(key) ? 0 : statusInvalidHandle;
}

}  // namespace sys

namespace unixsys {

std::int32_t DeleteKeyTree(sys::HKey root, const char* subKey) {
    sys::HKey key = 0;
    if (!subKey || !*subKey) return sys::statusInvalidParameter;  // a root is never removed
    if (std::int32_t status = sys::RegOpenKeyA(root, subKey, &key)) return status;
    const std::int32_t status = OnValueOf(key, [&](RegistryDb& db, OpenKey& open) {
        if (std::int32_t denied = MayWrite(db, open.root)) return denied;
        return db.DeleteKey(open.id);
    });
    sys::RegCloseKey(key);
    return status;
}

std::int32_t DeleteValue(sys::HKey key, const char* valueName) {
    return OnValueOf(key, [&](RegistryDb& db, OpenKey& open) {
        if (std::int32_t denied = MayWrite(db, open.root)) return denied;
        RegData value;
        if (std::int32_t status = db.GetValue(open.id, ValueName(valueName).folded, value)) return status;
        return db.DeleteValue(open.id, ValueName(valueName).folded);
    });
}

std::int32_t BeginChanges() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    RegistryDb* db;
    if (std::int32_t status = registry.Db(db)) return status;
    return db->BeginBatch();
}

std::int32_t EndChanges(bool keep) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    RegistryDb* db;
    if (std::int32_t status = registry.Db(db)) return status;
    return db->EndBatch(keep);
}

std::int32_t ListKey(sys::HKey root, const char* subKey, std::vector<std::string>& subkeys,
                     std::vector<std::pair<std::string, RegData>>& values) {
    subkeys.clear();
    values.clear();
    sys::HKey key = 0;
    if (std::int32_t status = sys::RegOpenKeyA(root, subKey, &key)) return status;
    const std::int32_t status = OnValueOf(key, [&](RegistryDb& db, OpenKey& open) {
        if (std::int32_t failed = db.Values(open.id, values)) return failed;
        // In the view, the subkeys of both parts, each name once.
        std::vector<std::pair<std::string, std::string>> named;  // folded, stored
        for (std::int64_t part : open.merged ? std::vector<std::int64_t>{open.user, open.machine}
                                             : std::vector<std::int64_t>{open.id}) {
            if (!part) continue;
            std::vector<std::pair<std::int64_t, std::string>> found;
            if (std::int32_t failed = db.Subkeys(part, found)) return failed;
            for (const auto& [id, name] : found) named.emplace_back(Utf8(FoldCase(Utf16(name))), name);
        }
        std::sort(named.begin(), named.end());
        for (std::size_t i = 0; i < named.size(); ++i) {
            if (i == 0 || named[i].first != named[i - 1].first) subkeys.push_back(named[i].second);
        }
        return std::int32_t(0);
    });
    sys::RegCloseKey(key);
    return status;
}

}  // namespace unixsys
