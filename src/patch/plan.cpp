// The patch's first step: everything that can refuse the patch is looked at
// before the first write, and nothing is written here.
#include "common/text.h"
#include "patch/folders.h"
#include "patch/handler_command.h"
#include "patch/lookups.h"
#include "patch/registry_target.h"
#include "patch/steps.h"

namespace patch {

namespace {

// What the patch writes of the ut2k3 registration: all six values, unless
// the command there already starts the handler copy of this UT2003 folder
// with the link; then only the values that are missing, and a default verb
// other than open, which would run another command.
void PlanUt2k3(Plan& plan) {
    const Registration registration = Ut2k3Registration(plan.ut2003Folder);
    std::vector<RegistryWrite> writes = registration.Writes();
    if (KeyThere(classesRoot, SchemeKey(Scheme::Ut2k3))) {
        std::vector<RegistryWrite> missing;
        std::u16string command;
        bool commandThere = false, commandOurs = false;
        for (const RegistryWrite& write : registration.Writes()) {
            const basRegistry::RawValue found = ValueThere(classesRoot, write.key, write.valueName);
            if (!found.there) {
                missing.push_back(write);
                continue;
            }
            std::u16string text;
            const bool isText = CommandText(found.type, found.data, text);
            if (write.part == Part::Command) {
                commandThere = true;
                commandOurs = isText && StartsHandler(text, plan.ut2003Folder);
                command = isText ? text : u"(a value that is not a text)";
            } else if (write.part == Part::DefaultVerb) {
                // An empty default verb is open; another verb runs another command.
                if (!isText || (!text.empty() && text::FoldCase(text) != u"OPEN")) missing.push_back(write);
            }
        }
        if (commandOurs) writes = missing;
        else if (commandThere) plan.replacedCommand = command;
    }
    plan.ut2k3Set = true;
    plan.ut2k3InUserClasses = KeyThere(userClasses, SchemeKey(Scheme::Ut2k3));
    if (!writes.empty()) plan.schemes.push_back({Scheme::Ut2k3, writes, registration, {}, false});
}

// The handler copy, found out before the first write: a patch that cannot
// make it changes nothing. A whole program there stays, whatever its version;
// none, or one that is not whole (a truncated copy, a link to a text), is
// written.
void PlanHandlerCopy(Plan& plan) {
    plan.handlerFile = HandlerFile(plan.ut2003Folder);
    plan.copyHandler = FileExists(plan.handlerFile) == booleanFalse || !sys::IsWholeProgram(plan.handlerFile);
    if (!plan.copyHandler) return;
    if (const std::u16string problem = sys::CopyProblem(sys::ProgramPath(), plan.handlerFile); !problem.empty()) {
        plan.stop = {problem};
        return;
    }
    // A folder that this user may not write (a game under Program Files) is
    // found before anything is changed.
    try {
        sys::CheckCanCopyTo(plan.handlerFile);
    } catch (const sys::Error& error) {
        const std::u16string folder = plan.ut2003Folder + u"\\system";
        plan.stop = {u"Velqor cannot copy itself into the folder " + folder + u": " + error.Message()};
        if (error.Number() == sys::errPermissionDenied) {
            const std::u16string run =
                u"To set it up there, run Velqor as administrator (right-click velqor.exe, then \"Run as administrator\")";
            // An administrator's writes from this account land in the user's
            // own keys where the user's classes hold them.
            std::vector<Scheme> own;
            for (const Scheme scheme : {Scheme::Unreal, Scheme::Ut2k3}) {
                if (KeyThere(userClasses, SchemeKey(scheme))) own.push_back(scheme);
            }
            if (own.empty()) {
                plan.stop.push_back(run + u": that also registers the links for every user of this computer.");
            } else {
                const bool one = own.size() == 1;
                std::u16string names, removals;
                for (const Scheme scheme : own) {
                    names += (names.empty() ? u"" : u" and ") + SchemeLink(scheme);
                    removals += (removals.empty() ? u"" : u" and ") +
                                (u"reg delete \"HKCU\\Software\\Classes\\" + SchemeKey(scheme) + u"\" /f");
                }
                plan.stop.push_back(run + u". This Windows user's own classes hold " + names +
                                    u" already, which an administrator's patch from this account changes for this "
                                    u"user only: to register " + (one ? u"it" : u"them") +
                                    u" for every user of this computer, first remove " + (one ? u"it" : u"them") +
                                    u" with " + removals + u".");
            }
        }
    }
}

// What the undo file must hold before the first write: what the writes
// change in HKEY_CLASSES_ROOT, and for each scheme what the user's classes
// hold of it, where a refused write sends the registration.
void PlanUndo(Plan& plan) {
    std::vector<RegistryWrite> writes;
    for (SchemePlan& scheme : plan.schemes) {
        writes.insert(writes.end(), scheme.writes.begin(), scheme.writes.end());
        scheme.inUserClasses = KeyThere(userClasses, SchemeKey(scheme.scheme));
        scheme.userBefore = SavedState(userClasses, scheme.registration.Writes());
    }
    // Kept where only this account, or the computer's administrators, can
    // change it, from the patch to the import: for an administrator's patch
    // the administrators' own folder, else the user's. The other one of the
    // account is taken in, so that one file gives back the state before the
    // first patch of both. None beside a game, which other accounts may write.
    const bool administrator = sys::IsAdministrator();
    std::u16string folder;
    try {
        folder = sys::UndoFolder(administrator, true);
    } catch (const sys::Error& error) {
        throw UndoRefused{{u"Could not save what the patch replaces: " + error.Message()}};
    }
    std::vector<std::u16string> others;
    try {
        const std::u16string other = sys::UndoFolder(!administrator, false);
        if (!other.empty()) others.push_back(UndoFileIn(other));
    } catch (const sys::Error&) {
        // Not to be trusted: left out.
    }
    plan.undo.Load(UndoFileIn(folder), others);
    plan.oldUndoFiles = OldUndoFiles(plan.utFolder, plan.ut2003Folder);
    plan.saved = SavedState(classesRoot, writes);
    // All that the patch may add to the file fits in what a patch reads back.
    std::vector<const std::vector<regfile::Key>*> additions = {&plan.saved};
    for (const SchemePlan& scheme : plan.schemes) additions.push_back(&scheme.userBefore);
    plan.undo.CheckRoom(additions);
}

}  // namespace

Plan MakePlan(const std::u16string& utFolder, const std::u16string& ut2003Folder) {
    Plan plan;
    plan.utFolder = utFolder;
    plan.ut2003Folder = ut2003Folder;
    const std::u16string utGame = utFolder + u"\\system\\unrealtournament.exe";
    const std::u16string ut2003Game = ut2003Folder + u"\\system\\ut2003.exe";
    try {
        // unreal:// back to Unreal Tournament, where it is found and the
        // scheme is registered. The key is not looked at without the game,
        // and the folder is judged only when it is to be written.
        if (FileExists(utGame) == booleanFalse) {
            plan.unrealLeft = u"Unreal Tournament was not found: there is no file " + utGame + u".";
        } else if (KeyThere(classesRoot, SchemeKey(Scheme::Unreal))) {
            const std::u16string problem = FolderProblem(utFolder);
            if (problem.empty()) {
                const Registration unreal = UnrealRegistration(utFolder);
                plan.schemes.push_back({Scheme::Unreal, unreal.Writes(), unreal, {}, false});
            } else {
                plan.unrealLeft = u"The Unreal Tournament folder \"" + utFolder + u"\" cannot be used: " + problem + u".";
            }
        }

        // Without a usable Unreal Tournament 2003 only unreal:// is written.
        if (FileExists(ut2003Game) == booleanFalse) {
            plan.ut2003Unusable = u"Unreal Tournament 2003 was not found: there is no file " + ut2003Game + u".";
        } else if (const std::u16string problem = FolderProblem(ut2003Folder); !problem.empty()) {
            plan.ut2003Unusable = u"The Unreal Tournament 2003 folder \"" + ut2003Folder + u"\" cannot be used: " +
                                  problem + u".";
        }
        if (!plan.ut2003Unusable.empty()) {
            if (plan.schemes.empty()) {
                plan.stop = {plan.ut2003Unusable};
                if (!plan.unrealLeft.empty() && FileExists(utGame) != booleanFalse) plan.stop.push_back(plan.unrealLeft);
                return plan;
            }
        } else {
            PlanUt2k3(plan);
            PlanHandlerCopy(plan);
            if (!plan.stop.empty()) return plan;
        }
        if (!plan.schemes.empty()) PlanUndo(plan);
    } catch (const LookupFailed& failure) {
        plan.stop = {u"Could not read the registry key " + failure.key + u": " + sys::StatusText(failure.status)};
    } catch (const UndoRefused& refused) {
        plan.stop = refused.lines;
    }
    return plan;
}

}  // namespace patch
