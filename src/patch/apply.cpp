// The patch's second step: the plan carried out. The undo file first, then
// each scheme's writes in order, then the handler copy, and the schemes told
// to the Linux desktop; what stops it midway is kept for the closing
// message, with what was done before it.
#include <algorithm>

#include "patch/desktop_schemes.h"
#include "patch/registry_target.h"
#include "patch/steps.h"
#include "registry/basRegistry.h"

namespace patch {

namespace {

// A registry write that failed, with the full name of the key it was meant for.
struct WriteFailed {
    std::u16string key;
    std::int32_t status;
};

void WriteTo(const RegistryTarget& target, const std::vector<RegistryWrite>& writes) {
    for (const RegistryWrite& write : writes) {
        std::int32_t status = basRegistry::SetValue(target.root, target.Path(write.key), write.valueName, write.value);
        if (status != 0) throw WriteFailed{target.Name(write.key), status};
    }
}

std::u16string NotSaved(const sys::Error& error) { return u"Could not save what the patch replaces: " + error.Message(); }

// A standard Windows user may not change the machine's classes (status 5):
// the registration then goes whole to the user's own classes, which
// HKEY_CLASSES_ROOT shows to this user ahead of the machine's; whole, since a
// key of the user's hides the machine's values of that key. True when it
// went there.
bool Write(const SchemePlan& scheme, UndoRecord& undo) {
    try {
        WriteTo(classesRoot, scheme.writes);
        return false;
    } catch (const WriteFailed& failure) {
        if (failure.status != sys::statusAccessDenied) throw;
    }
    try {
        undo.DropUnchangedMachineLines(SchemeKey(scheme.scheme));
        undo.Add(scheme.userBefore);
    } catch (const sys::Error& error) {
        throw UndoRefused{{NotSaved(error)}};
    }
    WriteTo(userClasses, scheme.registration.Writes());
    return true;
}

std::vector<std::u16string> WriteFailedLines(const WriteFailed& failure) {
    std::vector<std::u16string> lines = {u"Could not write the registry key " + failure.key + u": " +
                                         sys::StatusText(failure.status)};
    if (failure.status == sys::statusAccessDenied) {
        lines.push_back(u"Velqor needs the right to change HKEY_CLASSES_ROOT: run it as administrator.");
    }
    return lines;
}

}  // namespace

Applied Apply(Plan& plan) {
    Applied applied;
    if (!plan.schemes.empty()) {
        try {
            plan.undo.Add(plan.saved);
        } catch (const sys::Error& error) {
            applied.failure = {NotSaved(error)};
            return applied;
        }
        applied.undoSaved = true;
    }
    applied.changed = true;
    try {
        for (const SchemePlan& scheme : plan.schemes) {
            const bool refused = Write(scheme, plan.undo);
            applied.written.push_back(scheme.scheme);
            if (refused || scheme.inUserClasses) applied.forThisUser.push_back(scheme.scheme);
        }
        // A ut2k3 that the user's classes hold stays this user's, even where
        // the patch kept it as it was.
        if (plan.ut2k3InUserClasses &&
            std::find(applied.forThisUser.begin(), applied.forThisUser.end(), Scheme::Ut2k3) == applied.forThisUser.end()) {
            applied.forThisUser.push_back(Scheme::Ut2k3);
        }
        if (plan.ut2k3Set) {
            // What an interrupted copy left goes first, whether or not a copy follows.
            sys::RemoveUnfinishedCopies(plan.handlerFile);
            // The running program itself becomes the handler, whatever its file
            // is called, under the name that the ut2k3 command gives.
            if (plan.copyHandler) sys::FileCopy(sys::ProgramPath(), plan.handlerFile);
        }
    } catch (const WriteFailed& failure) {
        applied.failure = WriteFailedLines(failure);
    } catch (const UndoRefused& refused) {
        applied.failure = refused.lines;
    } catch (const sys::Error& error) {
        applied.failure = {error.Message()};
    }
    // The desktop is told only of a patch that went through: unreal when
    // it was just re-pointed, ut2k3 when it is set up.
    if (applied.failure.empty()) {
        const bool unrealWritten =
            std::find(applied.written.begin(), applied.written.end(), Scheme::Unreal) != applied.written.end();
        applied.desktopNotes = DesktopSchemes(unrealWritten, plan.ut2k3Set, plan.ut2003Folder);
    }
    return applied;
}

}  // namespace patch
