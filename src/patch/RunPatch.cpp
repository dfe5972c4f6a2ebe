#include "patch/patch.h"
#include "patch/registrations.h"
#include "registry/basRegistry.h"

namespace patch {

namespace {

// A registry write that failed, with the key it was meant for.
struct WriteFailed {
    std::u16string key;
    std::int32_t status;
};

void Write(const std::vector<RegistryWrite>& writes) {
    for (const RegistryWrite& write : writes) {
        std::int32_t status = basRegistry::SetValue(sys::HKEY_CLASSES_ROOT, write.key, write.valueName, write.value);
        if (status != 0) throw WriteFailed{write.key, status};
    }
}

std::u16string WriteFailedMessage(const WriteFailed& failure) {
    std::u16string message = u"Could not write the registry key HKEY_CLASSES_ROOT\\" + failure.key + u": " +
                             sys::StatusText(failure.status);
    if (failure.status == sys::statusAccessDenied) {
        message += u"\nVelqor needs the right to change HKEY_CLASSES_ROOT: run it as administrator.";
    }
    return message;
}

PatchResult Shown(std::u16string message) { return PatchResult{{std::move(message)}, true}; }

}  // namespace

std::u16string PatchResult::MessageText() const {
    std::u16string text;
    for (const std::u16string& line : message) text += (text.empty() ? u"" : u"\n") + line;
    return text;
}

PatchResult RunPatch(const std::u16string& utFolder, const std::u16string& ut2003Folder) {
    const std::u16string handlerFile = ut2003Folder + u"\\system\\velqor.exe";
    try {
        if (FileExists(utFolder + u"\\system\\unrealtournament.exe") &&
            basRegistry::KeyExists(sys::HKEY_CLASSES_ROOT, u"unreal")) {
            Write(unrealRegistration(utFolder));
        }
        if (!FileExists(ut2003Folder + u"\\system\\ut2003.exe")) return {};
        if (!basRegistry::KeyExists(sys::HKEY_CLASSES_ROOT, u"ut2k3")) {
            Write(ut2k3Registration(ut2003Folder));
        }
        // The running program itself becomes the handler, whatever its file is
        // called, under the name that the ut2k3 command gives.
        if (!FileExists(handlerFile)) sys::FileCopy(sys::ProgramPath(), handlerFile);
    } catch (const WriteFailed& failure) {
        return Shown(WriteFailedMessage(failure));
    } catch (const sys::Error& error) {
        return Shown(error.Message());
    }
    return Shown(u"Well Done!");
}

}  // namespace patch
