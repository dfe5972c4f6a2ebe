#include "patch/desktop_schemes.h"

#include "patch/folders.h"
#include "patch/handler_command.h"
#include "patch/registrations.h"
#include "patch/registry_target.h"
#include "registry/basRegistry.h"

std::u16string DesktopSchemes(bool unrealRepointed, bool ut2k3Set, const std::u16string& ut2003Folder) {
    std::u16string notes;
    // The desktop is told the program that the scheme's command, just written
    // or checked, starts.
    auto registerScheme = [&notes](const std::u16string& scheme, const std::u16string& command) {
        const std::u16string note = sys::RegisterSchemeWithDesktop(scheme, ProgramOfCommand(command));
        if (!note.empty()) notes += u"\n\n" + note;
    };
    // The desktop is sent to the ut2k3 command only when it runs the handler
    // copy of this folder, compared as the patch compares it.
    if (ut2k3Set) {
        const RegistryWrite command = Ut2k3Registration(ut2003Folder).command;
        const basRegistry::RawValue found =
            basRegistry::QueryRaw(classesRoot.root, classesRoot.Path(command.key), command.valueName);
        std::u16string text;
        if (found.there && CommandText(found.type, found.data, text) && StartsHandler(text, ut2003Folder)) {
            registerScheme(SchemeKey(Scheme::Ut2k3), text);
        }
    }
    if (unrealRepointed) {
        const RegistryWrite unrealCommand = UnrealRegistration(u"").command;  // the key and value it was written to
        const RegValue unreal = basRegistry::QueryValue(sys::hkeyClassesRoot, unrealCommand.key, unrealCommand.valueName);
        const std::u16string* text = std::get_if<std::u16string>(&unreal);
        registerScheme(SchemeKey(Scheme::Unreal), text ? *text : u"");
    }
    return notes;
}
