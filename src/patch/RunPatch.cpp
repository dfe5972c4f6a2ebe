#include "common/text.h"
#include "patch/desktop_schemes.h"
#include "patch/folders.h"
#include "patch/handler_command.h"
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
// HKEY_CLASSES_ROOT shows to this user ahead of the machine's; whole, since a
// key of the user's hides the machine's values of that key. True when it
// went there.
// `userBefore` is what the user's classes held of the registration before
// the patch's first write: a write to HKEY_CLASSES_ROOT lands there where the
// user's classes hold the key.
bool Write(const std::vector<RegistryWrite>& writes, const std::vector<RegistryWrite>& registration,
           const std::vector<regfile::Key>& userBefore, UndoRecord& undo) {
    try {
        WriteTo(classesRoot, writes);
        return false;
    } catch (const WriteFailed& failure) {
        if (failure.status != sys::statusAccessDenied) throw;
    }
    try {
        undo.Add(userBefore);
    } catch (const sys::Error& error) {
        throw UndoRefused{{u"Could not save what the patch replaces: " + error.Message()}};
    }
    WriteTo(userClasses, registration);
    return true;
}

// What the user's classes hold of the registration, saved before the first
// write; lookups that fail stop the patch there.
std::vector<regfile::Key> UserBefore(const std::vector<RegistryWrite>& registration) {
    try {
        return SavedState(userClasses, registration);
    } catch (const UndoLookupFailed& failure) {
        throw UndoRefused{{u"Could not read the registry key " + failure.key + u": " + sys::StatusText(failure.status)}};
    }
}

// Reads the undo file and saves in it what the writes change in
// HKEY_CLASSES_ROOT, before the first of them.
void SaveUndo(UndoRecord& undo, const std::u16string& undoFile, const std::vector<RegistryWrite>& writes) {
    undo.Load(undoFile, EarlierUndoFiles());
    try {
        undo.Add(SavedState(classesRoot, writes));
    } catch (const sys::Error& error) {
        throw UndoRefused{{u"Could not save what the patch replaces: " + error.Message()}};
    } catch (const UndoLookupFailed& failure) {
        throw UndoRefused{{u"Could not read the registry key " + failure.key + u": " + sys::StatusText(failure.status)}};
    }
}

// How long a patch waits for another to end.
constexpr int lockSeconds = 15;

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

// What the patch writes of the ut2k3 registration: all six values, unless
// the command there already starts the handler copy of this UT2003 folder
// with the link; then only the values that are missing, and a default verb
// other than open, which would run another command.
struct Ut2k3Plan {
    std::vector<RegistryWrite> writes;
    std::u16string replaced;  // the command that was there and is written anew
};

Ut2k3Plan PlanUt2k3(const std::u16string& ut2003Folder) {
    const std::vector<RegistryWrite> registration = Ut2k3Registration(ut2003Folder);
    if (!KeyThere(u"ut2k3")) return {registration, u""};
    std::vector<RegistryWrite> missing;
    std::u16string command;
    bool commandRead = false, commandThere = false;
    for (const RegistryWrite& write : registration) {
        std::uint32_t type = 0;
        std::vector<unsigned char> data;
        const bool there = basRegistry::QueryRaw(classesRoot.root, classesRoot.Path(write.key), write.valueName, type, data);
        CheckLookup(write.key);
        if (!there) {
            missing.push_back(write);
            continue;
        }
        std::u16string text;
        const bool isText = CommandText(type, data, text);
        if (&write == &registration.back()) {
            commandThere = true;
            commandRead = isText && StartsHandler(text, ut2003Folder);
            command = isText ? text : u"(a value that is not a text)";
        } else if (write.key == u"ut2k3\\Shell") {
            // An empty default verb is open; another verb runs another command.
            if (!isText || (!text.empty() && text::FoldCase(text) != u"OPEN")) missing.push_back(write);
        }
    }
    if (commandRead) return {missing, u""};
    return {registration, commandThere ? command : u""};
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
    const std::u16string utGame = utFolder + u"\\system\\unrealtournament.exe";
    const std::u16string ut2003Game = ut2003Folder + u"\\system\\ut2003.exe";
    const std::u16string handlerFile = ut2003Folder + u"\\system\\velqor.exe";

    // One patch at a time: another one's writes would otherwise be saved as
    // the state before the patch.
    std::unique_ptr<sys::PatchLock> lock;
    try {
        lock = sys::LockPatches(lockSeconds);
    } catch (const sys::Error& error) {
        return Refused({error.Message()});
    }
    if (!lock) {
        return Refused({u"Another patch is running: Velqor waited " + sys::FromAnsi(std::to_string(lockSeconds)) +
                        u" seconds for it to end. Patch again once it has ended."});
    }

    // Everything that can refuse the patch is looked at before the first write.
    std::u16string unrealLeftWhy;  // why unreal:// stays as it is, for the closing note
    std::vector<RegistryWrite> unreal;
    std::u16string undoFile = UndoFile(ut2003Folder);
    std::vector<std::u16string> forThisUser;  // the schemes written to the user's own classes
    bool ut2k3Set = false;  // the ut2k3 registration is in place for this folder
    PatchResult done;
    try {
        // Step 1: unreal:// back to Unreal Tournament, where it is found and
        // the scheme is registered. The key is not looked at without the
        // game, and the folder is judged only when it is to be written.
        if (FileExists(utGame) == booleanFalse) {
            unrealLeftWhy = u"Unreal Tournament was not found: there is no file " + utGame + u".";
        } else if (KeyThere(u"unreal")) {
            const std::u16string problem = FolderProblem(utFolder);
            if (problem.empty()) unreal = UnrealRegistration(utFolder);
            else unrealLeftWhy = u"The Unreal Tournament folder \"" + utFolder + u"\" cannot be used: " + problem + u".";
        }

        // Step 2: without Unreal Tournament 2003 the patch ends after step 1,
        // and says what it did.
        std::u16string stop;
        if (FileExists(ut2003Game) == booleanFalse) {
            stop = u"Unreal Tournament 2003 was not found: there is no file " + ut2003Game + u".";
        } else if (const std::u16string problem = FolderProblem(ut2003Folder); !problem.empty()) {
            stop = u"The Unreal Tournament 2003 folder \"" + ut2003Folder + u"\" cannot be used: " + problem + u".";
        }
        if (!stop.empty()) {
            if (unreal.empty()) return Refused({stop});
            // Saved beside the game whose scheme is written: there may be no
            // UT2003 system folder.
            undoFile = UndoFile(utFolder);
            UndoRecord undo;
            std::vector<regfile::Key> userBefore;
            try {
                userBefore = UserBefore(unreal);
                SaveUndo(undo, undoFile, unreal);
            } catch (const UndoRefused& refused) {
                return Refused(refused.lines);
            }
            if (Write(unreal, unreal, userBefore, undo)) forThisUser.push_back(u"unreal://");
            done = Shown(stop);
            done.message.push_back(u"unreal:// was pointed back at Unreal Tournament in " + utFolder +
                                   u"; nothing else was changed.");
        } else {
            const Ut2k3Plan ut2k3 = PlanUt2k3(ut2003Folder);
            // The handler copy, found out before the first write: a patch that
            // cannot make it changes nothing.
            const bool copyHandler = HandlerCopyNeeded(handlerFile);
            if (copyHandler) {
                const std::u16string problem = sys::CopyProblem(sys::ProgramPath(), handlerFile);
                if (!problem.empty()) return Refused({problem});
                // A folder that this user may not write (a game under Program
                // Files) is found before anything is changed.
                try {
                    sys::CheckCanCopyTo(handlerFile);
                } catch (const sys::Error& error) {
                    return Refused(HandlerFolderRefused(ut2003Folder + u"\\system", error));
                }
            }
            std::vector<RegistryWrite> writes = unreal;
            writes.insert(writes.end(), ut2k3.writes.begin(), ut2k3.writes.end());
            UndoRecord undo;
            std::vector<regfile::Key> unrealUserBefore, ut2k3UserBefore;
            if (!writes.empty()) {
                try {
                    if (!unreal.empty()) unrealUserBefore = UserBefore(unreal);
                    if (!ut2k3.writes.empty()) ut2k3UserBefore = UserBefore(Ut2k3Registration(ut2003Folder));
                    SaveUndo(undo, undoFile, writes);
                } catch (const UndoRefused& refused) {
                    return Refused(refused.lines);
                }
            }
            if (!unreal.empty() && Write(unreal, unreal, unrealUserBefore, undo)) forThisUser.push_back(u"unreal://");
            if (!ut2k3.writes.empty() &&
                Write(ut2k3.writes, Ut2k3Registration(ut2003Folder), ut2k3UserBefore, undo)) {
                forThisUser.push_back(u"ut2k3://");
            }
            // What an interrupted copy left goes first, whether or not a copy follows.
            sys::RemoveUnfinishedCopies(handlerFile);
            // The running program itself becomes the handler, whatever its file is
            // called, under the name that the ut2k3 command gives.
            if (copyHandler) sys::FileCopy(sys::ProgramPath(), handlerFile);

            ut2k3Set = true;
            // The closing message: a headline, then a line for each note.
            done = Shown(u"Well Done!");
            if (!unrealLeftWhy.empty()) done.message = {u"ut2k3:// is set up, but unreal:// was left unchanged:", unrealLeftWhy};
            if (!ut2k3.replaced.empty()) {
                done.message.push_back(u"The ut2k3:// command that was there was replaced: " + ut2k3.replaced);
            }
            if (!writes.empty()) done.undo = {u"What the patch replaced is saved in " + undoFile + u".", sys::UndoHint(undoFile)};
        }
    } catch (const LookupFailed& failure) {
        return Refused({u"Could not read the registry key " + classesRoot.Name(failure.key) + u": " +
                        sys::StatusText(failure.status)});
    } catch (const WriteFailed& failure) {
        return Shown(WriteFailedMessage(failure));
    } catch (const UndoRefused& failed) {
        // Only the per-user writes meet it here, after the machine's refused them.
        return PatchResult{failed.lines, true};
    } catch (const sys::Error& error) {
        return Shown(error.Message());
    }
    if (!forThisUser.empty()) {
        const bool one = forThisUser.size() == 1;
        done.message.push_back(u"\n" + forThisUser.front() + (one ? u"" : u" and " + forThisUser.back()) +
                               (one ? u" was" : u" were") + u" registered for this Windows user only.");
        done.message.push_back(u"Running Velqor as administrator registers " + std::u16string(one ? u"it" : u"them") +
                               u" for every user of this computer.");
    }
    if (!unreal.empty() && done.undo.empty()) {
        done.undo = {u"What the patch replaced is saved in " + undoFile + u".", sys::UndoHint(undoFile)};
    }
    // What the Linux desktop, where there is one, says of the schemes (each
    // note after an empty line).
    const std::u16string desktopNotes = DesktopSchemes(!unreal.empty(), ut2k3Set, ut2003Folder);
    if (!desktopNotes.empty()) done.message.push_back(desktopNotes.substr(1));
    return done;
}

}  // namespace patch
