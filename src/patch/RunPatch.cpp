#include "patch/desktop_schemes.h"
#include "patch/folders.h"
#include "patch/patch.h"
#include "patch/registrations.h"
#include "patch/registry_target.h"
#include "patch/undo.h"
#include "registry/basRegistry.h"
#include "registry/reg_file.h"

namespace patch {

namespace {

constexpr char16_t nothingChanged[] = u"Nothing was changed.";

// A registry write that failed, with the full name of the key it was meant for.
struct WriteFailed {
    std::u16string key;
    std::int32_t status;
};

// A key or value that could not be looked at: the patch cannot tell whether
// it is there, so it stops before writing anything.
struct LookupFailed {
    std::u16string key;
    std::int32_t status;
};

void WriteTo(const RegistryTarget& target, const std::vector<RegistryWrite>& writes) {
    for (const RegistryWrite& write : writes) {
        std::int32_t status = basRegistry::SetValue(target.root, target.Path(write.key), write.valueName, write.value);
        if (status != 0) throw WriteFailed{target.Name(write.key), status};
    }
}

// A standard Windows user may not change the machine's classes (status 5):
// the registration then goes whole to the user's own classes, which
// HKEY_CLASSES_ROOT shows to this user ahead of the machine's. True when it
// went there.
// What the undo file could not take: the patch stops before the write it
// would have saved, with the lines to show.
struct UndoFailed {
    std::vector<std::u16string> lines;
};

// Saves what the writes are about to change in the target, before the first
// of them, and adds to a file that an earlier patch left only what it does
// not hold yet.
void SaveUndo(const std::u16string& undoFile, const RegistryTarget& target, const std::vector<RegistryWrite>& writes) {
    try {
        sys::RemoveUnfinishedCopies(undoFile);
        std::vector<regfile::Key> file;
        std::string bytes;
        std::u16string why;
        if (sys::ReadWholeFile(undoFile, bytes) && !regfile::Parse(bytes, file, why)) {
            // It may hold what the first patch replaced: neither replaced nor ignored.
            throw UndoFailed{{u"The file " + undoFile + u" is not a registry file that Velqor can add to (" + why +
                              u"). It may hold what the first patch replaced: move it elsewhere, then patch again."}};
        }
        if (AddMissing(file, SavedState(target, writes))) sys::WriteWholeFile(undoFile, regfile::Format(file));
    } catch (const sys::Error& error) {
        throw UndoFailed{{u"Could not save what the patch replaces: " + error.Message()}};
    } catch (const UndoLookupFailed& failure) {
        throw UndoFailed{{u"Could not read the registry key " + failure.key + u": " + sys::StatusText(failure.status)}};
    }
}

bool Write(const std::vector<RegistryWrite>& writes, const std::u16string& undoFile) {
    try {
        WriteTo(classesRoot, writes);
        return false;
    } catch (const WriteFailed& failure) {
        if (failure.status != sys::statusAccessDenied) throw;
    }
    SaveUndo(undoFile, userClasses, writes);
    WriteTo(userClasses, writes);
    return true;
}

// The store's answer is trusted only when it is "there" or "not there".
void CheckLookup(const std::u16string& key) {
    const std::int32_t status = basRegistry::lookupStatus;
    if (status != 0 && status != sys::statusFileNotFound) throw LookupFailed{key, status};
}

bool KeyThere(const std::u16string& key) {
    const bool there = basRegistry::KeyExists(classesRoot.root, classesRoot.Path(key)) != booleanFalse;
    CheckLookup(key);
    return there;
}

// A registration to keep: all six values there, and a command that starts a
// program that exists. One left half-written, or pointing into a folder that
// no longer holds its handler, is written anew.
bool Ut2k3Works(const std::u16string& ut2003Folder) {
    RegValue command;
    for (const RegistryWrite& write : Ut2k3Registration(ut2003Folder)) {
        command = basRegistry::QueryValue(classesRoot.root, classesRoot.Path(write.key), write.valueName);
        CheckLookup(write.key);
        if (basRegistry::lookupStatus != 0) return false;
    }
    const std::u16string* text = std::get_if<std::u16string>(&command);  // the last write is the command
    if (text == nullptr) return false;
    // A program without an extension is what Windows reads from an unquoted
    // path with a blank (c:\my for c:\my games\...): it would start c:\my.exe.
    const std::u16string program = ProgramOfCommand(*text);
    return IsFullPath(program) && HasExtension(program) && FileExists(program);
}

std::u16string WriteFailedMessage(const WriteFailed& failure) {
    std::u16string message = u"Could not write the registry key " + failure.key + u": " +
                             sys::StatusText(failure.status);
    if (failure.status == sys::statusAccessDenied) {
        message += u"\nVelqor needs the right to change HKEY_CLASSES_ROOT: run it as administrator.";
    }
    return message;
}

// The handler copy cannot go into the game's folder: why, and what to do.
std::vector<std::u16string> HandlerFolderRefused(const std::u16string& folder, const sys::Error& error) {
    std::vector<std::u16string> lines = {u"Velqor cannot copy itself into the folder " + folder + u": " +
                                         error.Message()};
    if (error.Number() == sys::errPermissionDenied) {
        lines.push_back(u"To set it up there, run Velqor as administrator (right-click velqor.exe, then "
                        u"\"Run as administrator\"): that also registers the links for every user of this computer.");
    }
    return lines;
}

PatchResult Refused(std::vector<std::u16string> lines) {
    lines.push_back(nothingChanged);
    return PatchResult{std::move(lines), false};
}

PatchResult Shown(std::u16string message) { return PatchResult{{std::move(message)}, true}; }

// A handler file to write: none there, or one that is not a whole program (a
// truncated copy, a few bytes, a link to a text). A whole one stays, whatever
// its version.
bool HandlerCopyNeeded(const std::u16string& handlerFile) {
    return FileExists(handlerFile) == booleanFalse || !sys::IsWholeProgram(handlerFile);
}

}  // namespace

std::u16string PatchResult::MessageText() const {
    std::u16string text;
    for (const std::u16string& line : message) text += (text.empty() ? u"" : u"\n") + line;
    // The undo lines close the message, after an empty line.
    for (std::size_t i = 0; i < undo.size(); ++i) text += (i == 0 ? u"\n\n" : u"\n") + undo[i];
    return text;
}

PatchResult RunPatch(const std::u16string& utFolder, const std::u16string& ut2003Folder) {
    // Everything that can refuse the patch is looked at before the first write.
    const struct {
        const char16_t* game;
        const std::u16string& folder;
    } folders[] = {{u"Unreal Tournament", utFolder}, {u"Unreal Tournament 2003", ut2003Folder}};
    for (const auto& f : folders) {
        const std::u16string problem = FolderProblem(f.folder);
        if (!problem.empty()) {
            return Refused({u"The " + std::u16string(f.game) + u" folder \"" + f.folder + u"\" cannot be used: " +
                            problem + u"."});
        }
    }
    const std::u16string utGame = utFolder + u"\\system\\unrealtournament.exe";
    const std::u16string ut2003Game = ut2003Folder + u"\\system\\ut2003.exe";
    const std::u16string handlerFile = ut2003Folder + u"\\system\\velqor.exe";
    const std::u16string undoFile = UndoFile(ut2003Folder);

    bool unrealLeft = false;
    bool unrealRepointed = false;
    std::vector<std::u16string> forThisUser;  // the schemes written to the user's own classes
    bool written = false;
    try {
        if (!FileExists(ut2003Game)) {
            return Refused({u"Unreal Tournament 2003 was not found: there is no file " + ut2003Game + u"."});
        }
        const bool utThere = FileExists(utGame) != booleanFalse;
        const bool unrealThere = KeyThere(u"unreal");
        const bool ut2k3Kept = KeyThere(u"ut2k3") && Ut2k3Works(ut2003Folder);
        unrealLeft = unrealThere && !utThere;
        // The handler copy, found out before the first write: a patch that
        // cannot make it changes nothing.
        const bool copyHandler = HandlerCopyNeeded(handlerFile);
        if (copyHandler) {
            const std::u16string problem = sys::CopyProblem(sys::ProgramPath(), handlerFile);
            if (!problem.empty()) return Refused({problem});
        }

        // A folder that this user may not write (a game under Program Files)
        // is found before anything is changed, not after the registrations.
        if (copyHandler) {
            try {
                sys::CheckCanCopyTo(handlerFile);
            } catch (const sys::Error& error) {
                return Refused(HandlerFolderRefused(ut2003Folder + u"\\system", error));
            }
        }

        unrealRepointed = utThere && unrealThere;
        std::vector<RegistryWrite> writes;
        if (unrealRepointed) writes = UnrealRegistration(utFolder);
        if (!ut2k3Kept) {
            const std::vector<RegistryWrite> ut2k3 = Ut2k3Registration(ut2003Folder);
            writes.insert(writes.end(), ut2k3.begin(), ut2k3.end());
        }
        if (!writes.empty()) {
            try {
                SaveUndo(undoFile, classesRoot, writes);
            } catch (const UndoFailed& failed) {
                return Refused(failed.lines);
            }
        }
        written = !writes.empty();
        if (unrealRepointed && Write(UnrealRegistration(utFolder), undoFile)) forThisUser.push_back(u"unreal://");
        if (!ut2k3Kept && Write(Ut2k3Registration(ut2003Folder), undoFile)) forThisUser.push_back(u"ut2k3://");
        // What an interrupted copy left goes first, whether or not a copy follows.
        sys::RemoveUnfinishedCopies(handlerFile);
        // The running program itself becomes the handler, whatever its file is
        // called, under the name that the ut2k3 command gives.
        if (copyHandler) sys::FileCopy(sys::ProgramPath(), handlerFile);
    } catch (const LookupFailed& failure) {
        return Refused({u"Could not read the registry key " + classesRoot.Name(failure.key) + u": " +
                        sys::StatusText(failure.status)});
    } catch (const WriteFailed& failure) {
        return Shown(WriteFailedMessage(failure));
    } catch (const UndoFailed& failed) {
        // Only the per-user writes meet it here, after the machine's refused them.
        return PatchResult{failed.lines, true};
    } catch (const sys::Error& error) {
        return Shown(error.Message());
    }
    // The closing message: a headline, then a line for each note.
    PatchResult done = Shown(u"Well Done!");
    if (unrealLeft) {
        done.message = {u"ut2k3:// is set up, but unreal:// was left unchanged:",
                        u"Unreal Tournament was not found: there is no file " + utGame + u"."};
    }
    if (!forThisUser.empty()) {
        const bool one = forThisUser.size() == 1;
        done.message.push_back(u"\n" + forThisUser.front() + (one ? u"" : u" and " + forThisUser.back()) +
                               (one ? u" was" : u" were") + u" registered for this Windows user only.");
        done.message.push_back(u"Running Velqor as administrator registers " + std::u16string(one ? u"it" : u"them") +
                               u" for every user of this computer.");
    }
    if (written) done.undo = {u"What the patch replaced is saved in " + undoFile + u".", sys::UndoHint(undoFile)};
    // What the Linux desktop, where there is one, says of the schemes (each
    // note after an empty line).
    const std::u16string desktopNotes = DesktopSchemes(unrealRepointed, ut2003Folder);
    if (!desktopNotes.empty()) done.message.push_back(desktopNotes.substr(1));
    return done;
}

}  // namespace patch
