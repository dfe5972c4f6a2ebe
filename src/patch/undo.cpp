#include "patch/undo.h"

#include <algorithm>

#include "common/text.h"
#include "patch/folders.h"
#include "patch/handler_command.h"
#include "patch/lookups.h"
#include "patch/patch.h"
#include "registry/basRegistry.h"

namespace patch {

namespace {

// Key and value names are matched as the registry matches them, without regard to case.
bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && text::FoldCase(a) == text::FoldCase(b);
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

// A command as the shell runs it: a text, with its closing NUL and none before.
bool IsCommandText(const regfile::Value& value) {
    if (value.type != sys::regSz && value.type != sys::regExpandSz) return false;
    const std::vector<unsigned char>& data = value.data;
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    for (std::size_t i = 0; i + 2 < data.size(); i += 2) {
        if (data[i] == 0 && data[i + 1] == 0) return false;
    }
    return data[data.size() - 2] == 0 && data[data.size() - 1] == 0;
}

bool IsCommandKey(std::u16string_view below) {
    return SameName(below, CommandKey(Scheme::Unreal)) || SameName(below, CommandKey(Scheme::Ut2k3));
}

}  // namespace

std::u16string UndoFileIn(const std::u16string& folder) { return folder + u"\\velqor-undo.reg"; }

std::u16string OldUndoFile(const std::u16string& gameFolder) { return gameFolder + u"\\system\\velqor-undo.reg"; }

std::vector<regfile::Key> SavedState(const RegistryTarget& target, const std::vector<RegistryWrite>& writes) {
    std::vector<regfile::Key> saved;
    for (const RegistryWrite& write : writes) {
        // The highest key of the registration's path that is not there:
        // deleting it on import removes everything the writes create below it.
        std::u16string missing;
        // HKEY_CLASSES_ROOT shows a key of the user's classes over a machine
        // that lacks it; a new key below it is made in the machine's classes,
        // with that key: the machine's is then the one to delete.
        std::u16string hiddenInMachine;
        for (std::size_t end = write.key.find(u'\\');; end = write.key.find(u'\\', end + 1)) {
            const std::u16string key = write.key.substr(0, end);
            const bool there = KeyThere(target, key);
            if (!there) {
                missing = hiddenInMachine.empty() ? target.Name(key) : hiddenInMachine;
                break;
            }
            if (&target == &classesRoot && hiddenInMachine.empty() &&
                KeyThere(userClasses, key) && !KeyThere(machineClasses, key)) {
                hiddenInMachine = machineClasses.Name(key);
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
        basRegistry::RawValue found = ValueThere(target, write.key, write.valueName);
        const bool there = found.there;
        regfile::Value value;
        value.name = write.valueName;
        value.type = found.type;
        value.data = std::move(found.data);
        value.remove = !there;
        // A command that is not a text starts nothing: the file removes it
        // rather than hold a command that is no text, which it never holds.
        if (there && IsCommandKey(write.key) && !IsCommandText(value)) {
            value.remove = true;
            value.type = 0;
            value.data.clear();
        }
        key->values.push_back(std::move(value));
    }
    return saved;
}

namespace {

// Where HKEY_CLASSES_ROOT's key lies now: in the user's classes when they
// hold it, else in the machine's. The full name there, or the empty text for
// a key that is not below HKEY_CLASSES_ROOT or could not be looked at.
std::u16string WhereItLies(const std::u16string& path) {
    const std::u16string root = classesRoot.Name(u"");
    if (path.size() <= root.size() || !SameName(std::u16string_view(path).substr(0, root.size()), root)) return {};
    const std::u16string key = path.substr(root.size());
    const basRegistry::Lookup user = basRegistry::LookUpKey(userClasses.root, userClasses.Path(key));
    if (!user.Answered()) return {};
    return user.there ? userClasses.Name(key) : machineClasses.Name(key);
}

}  // namespace

bool AddMissing(std::vector<regfile::Key>& file, const std::vector<regfile::Key>& saved, bool savedNow) {
    bool added = false;
    for (const regfile::Key& key : saved) {
        // What was just read of HKEY_CLASSES_ROOT may be in the file by the
        // name of the place where the key lies, which an earlier patch's look
        // at the user's classes (or the machine's) gave it. (Where a key lay
        // when an earlier file was written is not known now.)
        const std::u16string lies = savedNow ? WhereItLies(key.path) : std::u16string();
        if (RemovedWith(file, key.path) || (!lies.empty() && RemovedWith(file, lies))) continue;
        if (key.remove) {
            // A key the file names was there before the first patch.
            if (Named(file, key.path)) continue;
            file.push_back(key);
            added = true;
            continue;
        }
        for (const regfile::Value& value : key.values) {
            const regfile::Key* there = lies.empty() ? nullptr : Find(file, lies);
            if (there != nullptr && HasValue(*there, value.name)) continue;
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

void UndoRecord::Load(const std::u16string& path, const std::vector<std::u16string>& others) {
    path_ = path;
    keys_.clear();
    auto read = [](const std::u16string& file, std::vector<regfile::Key>& keys) {
        sys::RemoveUnfinishedCopies(file);
        std::string bytes;
        if (!sys::ReadWholeFile(file, bytes, undoFileLimit)) return false;
        std::u16string why;
        if (!regfile::Parse(bytes, keys, why)) {
            // It may hold what the first patch replaced: neither replaced nor ignored.
            throw UndoRefused{{u"The file " + file + u" is not a registry file that Velqor can add to (" + why +
                               u"). It may hold what the first patch replaced: move it elsewhere, then patch again."}};
        }
        if (const std::u16string foreign = ForeignEntry(keys); !foreign.empty()) {
            throw UndoRefused{{u"The file " + file + u" was not written by Velqor: " + foreign +
                               u". Velqor neither adds to it nor offers it for import: look at it, move it elsewhere, "
                               u"then patch again."}};
        }
        return true;
    };
    // The file that the closing message names is always one that this
    // patch wrote, from what it read: nothing of the bytes that were there
    // reaches the registry editor unread.
    unwritten_ = true;
    try {
        existed_ = read(path, keys_);
    } catch (const sys::Error& error) {
        throw UndoRefused{{u"Could not save what the patch replaces: " + error.Message()}};
    }
    for (const std::u16string& file : others) {
        if (SamePath(file, path)) continue;
        std::vector<regfile::Key> keys;
        try {
            if (!read(file, keys)) continue;
        } catch (const UndoRefused&) {
            continue;
        } catch (const sys::Error&) {
            continue;
        }
        if (AddMissing(keys_, keys, false)) unwritten_ = true;
    }
}

namespace {

// The user's keys go first: where HKEY_CLASSES_ROOT writes a line depends on
// which keys the user's classes hold, so they are put back before it.
void PutUserKeysFirst(std::vector<regfile::Key>& keys) {
    std::u16string user = userClasses.Name(u"");
    user.pop_back();  // the closing backslash
    std::stable_partition(keys.begin(), keys.end(), [&](const regfile::Key& key) { return AtOrBelow(key.path, user); });
}

std::u16string Number(std::size_t n) { return sys::FromAnsi(std::to_string(n)); }

}  // namespace

void UndoRecord::Add(const std::vector<regfile::Key>& saved) {
    if (AddMissing(keys_, saved, true)) unwritten_ = true;
    if (!unwritten_) return;
    PutUserKeysFirst(keys_);
    sys::WriteWholeFile(path_, regfile::Format(keys_));
    unwritten_ = false;
}

void UndoRecord::CheckRoom(const std::vector<const std::vector<regfile::Key>*>& additions) const {
    std::vector<regfile::Key> keys = keys_;
    for (const std::vector<regfile::Key>* saved : additions) AddMissing(keys, *saved, true);
    PutUserKeysFirst(keys);
    const std::size_t size = regfile::Format(keys).size();
    if (size <= undoFileLimit) return;
    const regfile::Key* longestKey = nullptr;
    const regfile::Value* longest = nullptr;
    for (const regfile::Key& key : keys) {
        for (const regfile::Value& value : key.values) {
            if (longest == nullptr || value.data.size() > longest->data.size()) longest = &value, longestKey = &key;
        }
    }
    std::u16string why = u"Velqor saves what the patch replaces in " + path_ + u", but it would take " + Number(size) +
                         u" bytes there, more than the " + Number(undoFileLimit) + u" that it reads back.";
    if (longest != nullptr) {
        why += u" The longest value it would save is the " +
               (longest->name.empty() ? std::u16string(u"default value") : u"value \"" + longest->name + u"\"") +
               u" of " + longestKey->path + u", of " +
               ((longest->type == sys::regSz || longest->type == sys::regExpandSz) && longest->data.size() >= 2
                    ? Number(longest->data.size() / 2 - 1) + u" characters"
                    : Number(longest->data.size()) + u" bytes") +
               u": no registration needs one that long. Look at it with the registry editor, shorten or "
               u"delete it, then patch again.";
    }
    throw UndoRefused{{why}};
}

// A line whose key could not be looked at stays.
void UndoRecord::DropUnchangedMachineLines(const std::u16string& scheme) {
    const std::u16string machine = machineClasses.Name(scheme);
    // The machine's name of a line's key, or the empty text for one that lies elsewhere.
    auto inMachine = [&](const std::u16string& path) {
        if (AtOrBelow(path, machine)) return path;
        if (!AtOrBelow(path, classesRoot.Name(scheme))) return std::u16string();
        const std::u16string lies = WhereItLies(path);
        return AtOrBelow(lies, machine) ? lies : std::u16string();
    };
    for (auto key = keys_.begin(); key != keys_.end();) {
        const std::u16string name = inMachine(key->path);
        if (name.empty()) {
            ++key;
            continue;
        }
        const std::u16string path = name.substr(std::u16string(machineClasses.rootName).size() + 1);
        if (key->remove) {
            const basRegistry::Lookup exists = basRegistry::LookUpKey(machineClasses.root, path);
            if (exists.Answered() && !exists.there) {
                key = keys_.erase(key);
                unwritten_ = true;
            } else {
                ++key;
            }
            continue;
        }
        for (auto value = key->values.begin(); value != key->values.end();) {
            const basRegistry::RawValue found = basRegistry::QueryRaw(machineClasses.root, path, value->name);
            const bool same = value->remove ? !found.there
                                            : found.there && found.type == value->type && found.data == value->data;
            if (same && found.Answered()) {
                value = key->values.erase(value);
                unwritten_ = true;
            } else {
                ++value;
            }
        }
        if (key->values.empty()) {
            // Left without values, the line would only make the key.
            key = keys_.erase(key);
            unwritten_ = true;
        } else {
            ++key;
        }
    }
}

namespace {

// The folder of a registered command's program when the program is `tail`
// in it (the patch's own forms), else the empty text.
std::u16string FolderOfProgram(Scheme scheme, std::u16string_view tail) {
    const basRegistry::RawValue found = basRegistry::QueryRaw(classesRoot.root, classesRoot.Path(CommandKey(scheme)), u"");
    std::u16string command;
    if (!found.there || !CommandText(found.type, found.data, command)) return {};
    const std::u16string program = ProgramOfCommand(command);
    if (program.size() <= tail.size() ||
        text::FoldCase(std::u16string_view(program).substr(program.size() - tail.size())) != text::FoldCase(tail)) {
        return {};
    }
    return program.substr(0, program.size() - tail.size());
}

}  // namespace

std::vector<std::u16string> OldUndoFiles(const std::u16string& utFolder, const std::u16string& ut2003Folder) {
    std::vector<std::u16string> files;
    // HandlerFile of no folder: the handler's path below its folder.
    for (const std::u16string& folder : {ut2003Folder, utFolder, FolderOfProgram(Scheme::Ut2k3, HandlerFile(u"")),
                                         FolderOfProgram(Scheme::Unreal, u"\\system\\unrealtournament.exe")}) {
        if (folder.empty()) continue;
        const std::u16string file = OldUndoFile(folder);
        bool named = false;
        for (const std::u16string& earlier : files) named = named || SamePath(earlier, file);
        if (!named && FileExists(file) != booleanFalse) files.push_back(file);
    }
    return files;
}

std::u16string ForeignEntry(const std::vector<regfile::Key>& file) {
    // The keys and value names that a patch writes, whatever the folders.
    std::vector<RegistryWrite> ours = UnrealRegistration(u"c:").Writes();
    for (const RegistryWrite& write : Ut2k3Registration(u"c:").Writes()) ours.push_back(write);
    auto isOurs = [&](std::u16string_view key, const std::u16string* valueName) {
        for (const RegistryWrite& write : ours) {
            if (SameName(write.key, key) && (valueName == nullptr || SameName(write.valueName, *valueName))) return true;
        }
        return false;
    };
    for (auto key = file.begin(); key != file.end(); ++key) {
        const std::u16string_view path = key->path;
        std::u16string_view below;
        const RegistryTarget* place = nullptr;
        // The machine's classes are named only where a patch deletes a key
        // of its own that HKEY_CLASSES_ROOT would show as the user's.
        for (const RegistryTarget* target : {&classesRoot, &userClasses, &machineClasses}) {
            const std::u16string root = target->Name(u"");
            if (target == &machineClasses && !key->remove) continue;
            if (path.size() > root.size() && SameName(path.substr(0, root.size()), root)) {
                below = path.substr(root.size());
                place = target;
            }
        }
        if (below.empty() || !isOurs(below, nullptr)) {
            return u"the key \"" + key->path + u"\" is not part of the unreal:// or ut2k3:// registration";
        }
        // A patch saves each key once, and nothing below a key it deletes:
        // of two lines for one key the registry editor would keep the last.
        for (auto earlier = file.begin(); earlier != key; ++earlier) {
            if (SameName(earlier->path, key->path)) return u"it names the key " + key->path + u" twice";
            if (earlier->remove && AtOrBelow(key->path, earlier->path)) {
                return u"it names the key " + key->path + u" below " + earlier->path + u", which it deletes";
            }
        }
        if (key->remove && !key->values.empty()) return u"it lists values below the key " + key->path + u", which it deletes";
        // A patch writes unreal only where that key is there: it never creates it there.
        if (key->remove && SameName(path, classesRoot.Name(u"unreal"))) {
            return u"it deletes " + key->path + u", which no patch creates";
        }
        // The machine's own unreal is deleted only where HKEY_CLASSES_ROOT
        // shows the user's over a machine that had none: the patch made the
        // machine's with a key below it.
        if (key->remove && place == &machineClasses && SameName(below, u"unreal")) {
            const basRegistry::Lookup user = basRegistry::LookUpKey(userClasses.root, userClasses.Path(u"unreal"));
            if (!user.Answered() || !user.there) {
                return u"it deletes " + key->path + u", the computer's own unreal:// registration, which no patch "
                       u"creates while this user's classes hold no unreal key";
            }
        }
        for (auto value = key->values.begin(); value != key->values.end(); ++value) {
            const std::u16string name = value->name.empty() ? u"default value" : u"value \"" + value->name + u"\"";
            if (!isOurs(below, &value->name)) return u"the " + name + u" of " + key->path + u" is not one that Velqor writes";
            for (auto earlier = key->values.begin(); earlier != value; ++earlier) {
                if (SameName(earlier->name, value->name)) return u"it names the " + name + u" of " + key->path + u" twice";
            }
            if (!value->remove && IsCommandKey(below) && !IsCommandText(*value)) {
                return u"the command of " + key->path + u" is not a text (REG_SZ or REG_EXPAND_SZ)";
            }
        }
    }
    return {};
}

}  // namespace patch
