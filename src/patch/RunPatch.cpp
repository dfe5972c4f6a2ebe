#include "patch/desktop_schemes.h"
#include "patch/folders.h"
#include "patch/patch.h"
#include "patch/registrations.h"
#include "registry/basRegistry.h"

namespace patch {

namespace {

constexpr char16_t nothingChanged[] = u"Nothing was changed.";

// A registry write that failed, with the key it was meant for.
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

void Write(const std::vector<RegistryWrite>& writes) {
    for (const RegistryWrite& write : writes) {
        std::int32_t status = basRegistry::SetValue(sys::hkeyClassesRoot, write.key, write.valueName, write.value);
        if (status != 0) throw WriteFailed{write.key, status};
    }
}

// The store's answer is trusted only when it is "there" or "not there".
void CheckLookup(const std::u16string& key) {
    const std::int32_t status = basRegistry::lookupStatus;
    if (status != 0 && status != sys::statusFileNotFound) throw LookupFailed{key, status};
}

bool KeyThere(const std::u16string& key) {
    const bool there = basRegistry::KeyExists(sys::hkeyClassesRoot, key) != booleanFalse;
    CheckLookup(key);
    return there;
}

// A registration to keep: all six values there, and a command that starts a
// program that exists. One left half-written, or pointing into a folder that
// no longer holds its handler, is written anew.
bool Ut2k3Works(const std::u16string& ut2003Folder) {
    RegValue command;
    for (const RegistryWrite& write : Ut2k3Registration(ut2003Folder)) {
        command = basRegistry::QueryValue(sys::hkeyClassesRoot, write.key, write.valueName);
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

std::u16string KeyName(const std::u16string& key) { return u"HKEY_CLASSES_ROOT\\" + key; }

std::u16string WriteFailedMessage(const WriteFailed& failure) {
    std::u16string message = u"Could not write the registry key " + KeyName(failure.key) + u": " +
                             sys::StatusText(failure.status);
    if (failure.status == sys::statusAccessDenied) {
        message += u"\nVelqor needs the right to change HKEY_CLASSES_ROOT: run it as administrator.";
    }
    return message;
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

    bool unrealLeft = false;
    bool unrealRepointed = false;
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

        unrealRepointed = utThere && unrealThere;
        if (unrealRepointed) Write(UnrealRegistration(utFolder));
        if (!ut2k3Kept) Write(Ut2k3Registration(ut2003Folder));
        // What an interrupted copy left goes first, whether or not a copy follows.
        sys::RemoveUnfinishedCopies(handlerFile);
        // The running program itself becomes the handler, whatever its file is
        // called, under the name that the ut2k3 command gives.
        if (copyHandler) sys::FileCopy(sys::ProgramPath(), handlerFile);
    } catch (const LookupFailed& failure) {
        return Refused({u"Could not read the registry key " + KeyName(failure.key) + u": " +
                        sys::StatusText(failure.status)});
    } catch (const WriteFailed& failure) {
        return Shown(WriteFailedMessage(failure));
    } catch (const sys::Error& error) {
        return Shown(error.Message());
    }
    // The closing message: a headline, then a line for each note.
    PatchResult done = Shown(u"Well Done!");
    if (unrealLeft) {
        done.message = {u"ut2k3:// is set up, but unreal:// was left unchanged:",
                        u"Unreal Tournament was not found: there is no file " + utGame + u"."};
    }
    // What the Linux desktop, where there is one, says of the schemes (each
    // note after an empty line).
    const std::u16string desktopNotes = DesktopSchemes(unrealRepointed, ut2003Folder);
    if (!desktopNotes.empty()) done.message.push_back(desktopNotes.substr(1));
    return done;
}

}  // namespace patch
