#include "patch/desktop_schemes.h"

#include "common/text.h"
#include "patch/folders.h"
#include "patch/registrations.h"
#include "patch/registry_target.h"
#include "registry/basRegistry.h"

std::u16string DesktopSchemes(bool unrealRepointed, const std::u16string& ut2003Folder) {
    std::u16string notes;
    // The desktop is told the program that the scheme's command, just written
    // or checked, starts.
    auto registerScheme = [&notes](const std::u16string& scheme, const std::u16string& command) {
        const std::u16string note = sys::RegisterSchemeWithDesktop(scheme, ProgramOfCommand(command));
        if (!note.empty()) notes += u"\n\n" + note;
    };
    // A ut2k3 key that was there before is left as it is; the desktop is sent
    // to it only when it runs the handler copy that this patch put in place.
    const RegistryWrite command = Ut2k3Registration(ut2003Folder).back();
    if (basRegistry::QueryValue(classesRoot.root, classesRoot.Path(command.key), command.valueName) ==
        RegValue(text::TrimBlanks(command.value))) {
        registerScheme(u"ut2k3", text::TrimBlanks(command.value));
    }
    if (unrealRepointed) {
        const RegistryWrite unrealCommand = UnrealRegistration(u"").back();  // the key and value it was written to
        const RegValue unreal = basRegistry::QueryValue(sys::hkeyClassesRoot, unrealCommand.key, unrealCommand.valueName);
        const std::u16string* text = std::get_if<std::u16string>(&unreal);
        registerScheme(u"unreal", text ? *text : u"");
    }
    return notes;
}
