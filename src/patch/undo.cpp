#include "patch/undo.h"

#include "registry/basRegistry.h"

namespace patch {

namespace {

char16_t Folded(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    return c;
}

// Key and value names are matched as the registry matches them, without regard to case.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Folded(a[i]) != Folded(b[i])) return false;
    }
    return true;
}

// True when `key` is `above` or lies below it.
bool AtOrBelow(std::u16string_view key, std::u16string_view above) {
    return SameName(key.substr(0, above.size()), above) && (key.size() == above.size() || key[above.size()] == u'\\');
}

regfile::Key* Find(std::vector<regfile::Key>& keys, std::u16string_view path) {
    for (regfile::Key& key : keys) {
        if (SameName(key.path, path)) return &key;
    }
    return nullptr;
}

bool HasValue(const regfile::Key& key, std::u16string_view name) {
    for (const regfile::Value& value : key.values) {
        if (SameName(value.name, name)) return true;
    }
    return false;
}

// A removal in the file of this key or one above it.
bool RemovedWith(const std::vector<regfile::Key>& keys, std::u16string_view path) {
    for (const regfile::Key& key : keys) {
        if (key.remove && AtOrBelow(path, key.path)) return true;
    }
    return false;
}

// The file names this key or one below it: it was there before.
bool Named(const std::vector<regfile::Key>& keys, std::u16string_view path) {
    for (const regfile::Key& key : keys) {
        if (!key.remove && AtOrBelow(key.path, path)) return true;
    }
    return false;
}

void CheckLookup(const std::u16string& key) {
    const std::int32_t status = basRegistry::lookupStatus;
    if (status != 0 && status != sys::statusFileNotFound) throw UndoLookupFailed{key, status};
}

}  // namespace

std::u16string UndoFile(const std::u16string& ut2003Folder) { return ut2003Folder + u"\\system\\velqor-undo.reg"; }

std::vector<regfile::Key> SavedState(const RegistryTarget& target, const std::vector<RegistryWrite>& writes) {
    std::vector<regfile::Key> saved;
    for (const RegistryWrite& write : writes) {
        // The highest key of the registration's path that is not there:
        // deleting it on import removes everything the writes create below it.
        std::u16string missing;
        for (std::size_t end = write.key.find(u'\\');; end = write.key.find(u'\\', end + 1)) {
            const std::u16string key = write.key.substr(0, end);
            const bool there = basRegistry::KeyExists(target.root, target.Path(key)) != booleanFalse;
            CheckLookup(target.Name(key));
            if (!there) {
                missing = target.Name(key);
                break;
            }
            if (end == std::u16string::npos) break;
        }
        if (!missing.empty()) {
            if (!RemovedWith(saved, missing)) saved.push_back({missing, true, {}});
            continue;
        }
        const std::u16string path = target.Name(write.key);
        regfile::Key* key = Find(saved, path);
        if (key == nullptr) {
            saved.push_back({path, false, {}});
            key = &saved.back();
        }
        if (HasValue(*key, write.valueName)) continue;
        regfile::Value value;
        value.name = write.valueName;
        const bool there =
            basRegistry::QueryRaw(target.root, target.Path(write.key), write.valueName, value.type, value.data);
        CheckLookup(path);
        value.remove = !there;
        key->values.push_back(std::move(value));
    }
    return saved;
}

bool AddMissing(std::vector<regfile::Key>& file, const std::vector<regfile::Key>& saved) {
    bool added = false;
    for (const regfile::Key& key : saved) {
        if (RemovedWith(file, key.path)) continue;
        if (key.remove) {
            // A key the file names was there before the first patch.
            if (Named(file, key.path)) continue;
            file.push_back(key);
            added = true;
            continue;
        }
        for (const regfile::Value& value : key.values) {
            regfile::Key* kept = Find(file, key.path);
            if (kept != nullptr && HasValue(*kept, value.name)) continue;
            if (kept == nullptr) {
                file.push_back({key.path, false, {}});
                kept = &file.back();
            }
            kept->values.push_back(value);
            added = true;
        }
    }
    return added;
}

}  // namespace patch
