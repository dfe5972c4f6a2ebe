#include "patch/desktop_schemes.h"

#include "common/text.h"
#include "patch/registrations.h"
#include "patch/registry_target.h"
#include "registry/basRegistry.h"

std::u16string DesktopSchemes(bool unrealRepointed, const std::u16string& ut2003Folder) {
    std::u16string notes;
    auto registerScheme = [&notes](const std::u16string& scheme) {
        const std::u16string note = sys::RegisterSchemeWithDesktop(scheme);
        if (!note.empty()) notes += u"\n\n" + note;
    };
    // A ut2k3 key that was there before is left as it is; the desktop is sent
    // to it only when it runs the handler copy that this patch put in place.
    const RegistryWrite command = Ut2k3Registration(ut2003Folder).back();
    if (basRegistry::QueryValue(classesRoot.root, classesRoot.Path(command.key), command.valueName) ==
        RegValue(text::TrimBlanks(command.value))) {
        registerScheme(u"ut2k3");
    }
    if (unrealRepointed) registerScheme(u"unreal");
    return notes;
}
