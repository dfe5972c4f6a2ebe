// What a patch replaces, kept as a registry file that puts it back.
#pragma once

#include <string>
#include <vector>

#include "patch/registrations.h"
#include "patch/registry_target.h"
#include "platform.h"
#include "registry/reg_file.h"

namespace patch {

// The undo file in the folder where it is kept (sys::UndoFolder).
std::u16string UndoFileIn(const std::u16string& folder);

// Where an earlier version kept it: beside the handler copy, or beside
// Unreal Tournament, in a game's system folder.
std::u16string OldUndoFile(const std::u16string& gameFolder);

// The registry as the writes find it, as a registry file puts it back: a key
// that is not there yet is deleted (the highest one missing), a value that is
// not there is removed, one that is comes back with its type and bytes.
// Keys are named as the registry editor names them; nothing above a
// registration's own key is ever deleted. Throws LookupFailed
// (patch/lookups.h) when a key or value cannot be read.
std::vector<regfile::Key> SavedState(const RegistryTarget& target, const std::vector<RegistryWrite>& writes);

// Adds to `file` what `saved` holds that `file` does not hold yet, so that the
// state from before the first patch is never replaced by one of Velqor's own.
// True when anything was added. `savedNow`: `saved` was just read from the
// registry, rather than from an earlier file.
bool AddMissing(std::vector<regfile::Key>& file, const std::vector<regfile::Key>& saved, bool savedNow);

// What stops the patch before its first write because of the undo file: the
// lines to show.
struct UndoRefused {
    std::vector<std::u16string> lines;
};

// The undo file as one patch keeps it: read and judged once, before the
// first write, then written whole each time the patch adds to it. The state
// from before the first patch is never replaced by one of Velqor's own.
class UndoRecord {
public:
    // Reads the file at `path`, when there is one, and takes in what the
    // account's other undo file (`others`: the administrators' or this
    // user's own, in a folder that no other account can change) holds that
    // it does not. Throws UndoRefused when the file at `path` is not one that
    // Velqor wrote, or cannot be read; another file of that kind is left out.
    void Load(const std::u16string& path, const std::vector<std::u16string>& others);
    // Adds what `saved` holds that the record does not hold yet, and writes
    // the file whole: the first time after Load always, from what was read,
    // later when anything is new. Throws sys::Error.
    void Add(const std::vector<regfile::Key>& saved);
    // After the machine's classes refused the writes of `scheme` ("unreal",
    // "ut2k3"), takes out the lines for the machine's keys of it that would
    // change nothing there: a standard user, who cannot import them, never
    // changed them. The next Add writes the file.
    void DropUnchangedMachineLines(const std::u16string& scheme);
    // Before the first write: throws UndoRefused, saying what to do, when the
    // file with all of `additions` added would be larger than a patch reads
    // back.
    void CheckRoom(const std::vector<const std::vector<regfile::Key>*>& additions) const;
    const std::u16string& Path() const { return path_; }
    // Whether the file was there when it was read.
    bool Existed() const { return existed_; }

private:
    std::u16string path_;
    bool existed_ = false;
    std::vector<regfile::Key> keys_;
    bool unwritten_ = false;  // it holds what the file does not yet
};

// The undo files that an earlier version may have left in game folders,
// where another account may have changed them: beside these folders' games,
// beside the handler copy that the ut2k3 command starts, and beside the
// Unreal Tournament that the unreal command starts. Those that are files;
// none is read.
std::vector<std::u16string> OldUndoFiles(const std::u16string& utFolder, const std::u16string& ut2003Folder);

// The largest undo file that is read: a patch writes a few KB.
inline constexpr std::size_t undoFileLimit = 64 * 1024;

// Empty when the file holds nothing but what some patch saves: keys of the
// two registrations below HKEY_CLASSES_ROOT or the user's classes, each once,
// the value names that the patch writes there, each once, commands as texts,
// and removals only of what a patch can create. Else why not: a file that is
// not Velqor's is neither added to nor offered for import.
std::u16string ForeignEntry(const std::vector<regfile::Key>& file);

}  // namespace patch
