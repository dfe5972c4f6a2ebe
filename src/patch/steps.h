// The patch in three steps: a plan made of every lookup and check with
// nothing written, the plan applied, and the closing message made from both.
#pragma once

#include <string>
#include <vector>

#include "patch/patch.h"
#include "patch/registrations.h"
#include "patch/undo.h"
#include "registry/reg_file.h"

namespace patch {

// One scheme's writes.
struct SchemePlan {
    Scheme scheme;
    std::vector<RegistryWrite> writes;        // to HKEY_CLASSES_ROOT, in order
    Registration registration;                // written whole to the user's classes when the machine's refuse
    std::vector<regfile::Key> userBefore;     // what the user's classes held of it before the first write
    bool inUserClasses = false;               // the user's classes hold its key, so the writes land there
};

struct Plan {
    std::vector<std::u16string> stop;  // the patch writes nothing: why
    std::u16string utFolder, ut2003Folder;
    std::u16string unrealLeft;         // why unreal:// stays as it is, or empty
    std::u16string ut2003Unusable;     // why ut2k3:// is not set up (only unreal:// is written), or empty
    std::vector<SchemePlan> schemes;   // the schemes that are written, unreal:// first
    bool ut2k3Set = false;             // ut2k3:// starts this folder's handler afterwards
    bool ut2k3InUserClasses = false;   // the user's classes hold ut2k3: it stays this user's own
    std::u16string replacedCommand;    // the ut2k3 command that was there and is written anew
    bool copyHandler = false;
    std::u16string handlerFile;
    UndoRecord undo;                   // read and judged; written first when there are writes
    std::vector<std::u16string> oldUndoFiles;  // left by an earlier version in game folders: not used
    std::vector<regfile::Key> saved;   // what the writes change in HKEY_CLASSES_ROOT
};

struct Applied {
    bool changed = false;                     // a registry write or the copy was tried
    bool undoSaved = false;                   // the undo file holds what the writes replace
    std::vector<Scheme> written;              // the schemes written whole, in order
    std::vector<Scheme> forThisUser;          // of those, the ones in the user's own classes
    std::vector<std::u16string> failure;      // what stopped it midway: the lines to show
    // What the Linux desktop, where there is one, said when it was told the
    // schemes: each note after an empty line, or the empty text.
    std::u16string desktopNotes;
};

Plan MakePlan(const std::u16string& utFolder, const std::u16string& ut2003Folder);
Applied Apply(Plan& plan);
PatchResult Report(const Plan& plan, const Applied& applied);

}  // namespace patch
