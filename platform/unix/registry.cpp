// The registry functions over the stand-in's store (registry_db.cpp): handles,
// ANSI names and the Win32 argument rules. Only the five functions have
// external linkage here, with the wide query, so that tests can replace them
// all with a fake.
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform.h"
#include "registry_db.h"
#include "unix.h"

namespace {


// Windows' limits on names, in characters.
constexpr std::size_t maxKeyName = 255;
constexpr std::size_t maxValueName = 16383;


sys::HKey Predefined(std::uint32_t value) {
    // Sign-extended, as Windows defines them on 64-bit.
    return static_cast<sys::HKey>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}

std::int64_t RootId(sys::HKey key) {
    if (key == sys::hkeyClassesRoot) return unixsys::classesRootId;
    if (key == Predefined(0x80000001u)) return unixsys::currentUserId;
    if (key == Predefined(0x80000002u)) return unixsys::localMachineId;
    if (key == Predefined(0x80000003u)) return unixsys::usersId;
    return 0;
}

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

    // The key id of a predefined root or an open handle, 0 for none.
    std::int64_t Resolve(sys::HKey key) const {
        if (std::int64_t root = RootId(key)) return root;
        auto found = open_.find(key);
        return found == open_.end() ? 0 : found->second;
    }

    sys::HKey NewHandle(std::int64_t id) {
        do {
            next_ += handleStep;
            if (next_ >= handleEnd) next_ = handleStep;
        } while (open_.count(next_));
        open_.emplace(next_, id);
        return next_;
    }

    bool Close(sys::HKey key) { return RootId(key) || open_.erase(key) == 1; }

private:
    std::unique_ptr<unixsys::RegistryDb> db_;
    std::unordered_map<sys::HKey, std::int64_t> open_;  // handle: key id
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
// HKEY_CLASSES_ROOT, which Windows takes as the root itself.
std::int32_t SplitPath(const char* ansi, bool leadingAllowed, std::vector<unixsys::RegName>& names) {
    const std::u16string path = sys::FromAnsi(ansi ? ansi : "");
    std::size_t from = 0;
    if (leadingAllowed && path.size() > 1 && path[0] == u'\\' && path[1] != u'\\') from = 1;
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

std::int32_t OpenOrCreate(sys::HKey key, const char* subKey, sys::HKey* result, bool create) {
    if (!result) return sys::statusInvalidParameter;
    *result = 0;
    std::vector<unixsys::RegName> names;
    if (std::int32_t status = SplitPath(subKey, !create && key == sys::hkeyClassesRoot, names)) return status;
    // Opening the key itself gives back the handle passed in, unchecked, as
    // Windows does; creating it gives a new handle, except for a predefined
    // root, which stays its own.
    if (!create && names.empty()) {
        *result = key;
        return 0;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const std::int64_t parent = registry.Resolve(key);
    if (!parent) return sys::statusInvalidHandle;
    if (names.empty()) {
        *result = RootId(key) ? key : registry.NewHandle(parent);
        return 0;
    }
    unixsys::RegistryDb* db;
    if (std::int32_t status = registry.Db(db)) return status;
    std::int64_t id = 0;
    std::int32_t status = create ? db->CreateKey(parent, names, id) : db->FindKey(parent, names, id);
    if (status == 0) *result = registry.NewHandle(id);
    return status;
}

// Runs a value operation on the key of an open handle or root, with the store
// open and the registry locked for the whole call.
template <typename Operation>
std::int32_t OnValueOf(sys::HKey key, Operation operation) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const std::int64_t id = registry.Resolve(key);
    if (!id) return sys::statusInvalidHandle;
    unixsys::RegistryDb* db;
    if (std::int32_t status = registry.Db(db)) return status;
    return operation(*db, id);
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
    if (reserved || (data && !size)) return sys::statusInvalidParameter;
    return OnValueOf(key, [&](unixsys::RegistryDb& db, std::int64_t id) {
        unixsys::RegData value;
        if (std::int32_t status = db.GetValue(id, ValueName(valueName).folded, value)) return status;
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

// The store keeps texts as the ANSI functions wrote them; the wide query gives
// them in UTF-16LE, as Windows converts between the two.
std::int32_t RegQueryValueExW(HKey key, const char16_t* valueName, std::uint32_t* reserved, std::uint32_t* type,
                              unsigned char* data, std::uint32_t* size) {
    if (reserved || (data && !size)) return sys::statusInvalidParameter;
    return OnValueOf(key, [&](unixsys::RegistryDb& db, std::int64_t id) {
        unixsys::RegData value;
        if (std::int32_t status = db.GetValue(id, Name(valueName ? valueName : u"").folded, value)) return status;
        if (value.type == regSz || value.type == regExpandSz || value.type == regMultiSz) {
            std::string wide;
            for (char16_t c : sys::FromAnsi(value.bytes)) {
                wide += static_cast<char>(c & 0xff);
                wide += static_cast<char>(c >> 8);
            }
            value.bytes = std::move(wide);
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

std::int32_t RegSetValueExA(HKey key, const char* valueName, std::uint32_t reserved, std::uint32_t type,
                            const unsigned char* data, std::uint32_t size) {
    (void)reserved;  // ignored, as Windows does
    if (!data && size) return sys::statusNoAccess;
    if (valueName && std::strlen(valueName) > maxValueName) return sys::statusInvalidParameter;
    // A text whose closing NUL the caller left out of the size keeps it when
    // the byte after the counted data is that NUL, as Windows does.
    const bool text = type == regSz || type == regExpandSz || type == regMultiSz;
    if (text && size && data[size - 1] != 0 && data[size] == 0) ++size;
    return OnValueOf(key, [&](unixsys::RegistryDb& db, std::int64_t id) {
        return db.SetValue(id, ValueName(valueName), type, data, size);
    });
}

std::int32_t RegCloseKey(HKey key) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.Close(key) ? 0 : statusInvalidHandle;
}

}  // namespace sys
