/*
 * Reads the commands registered for both schemes and has the status captions made from them.
 */
#include "patch/patch.h"
#include "patch/registrations.h"
#include "patch/registry_target.h"
#include "registry/basRegistry.h"

namespace patch {

StatusCaptions ReadStatus() {
    // A missing or unreadable value arrives as empty text.
    RegValue unreal = basRegistry::QueryValue(classesRoot.root, classesRoot.Path(CommandKey(Scheme::Unreal)), u"");
    RegValue ut2k3 = basRegistry::QueryValue(classesRoot.root, classesRoot.Path(CommandKey(Scheme::Ut2k3)), u"");
    return statusCaptions(unreal, ut2k3);
}

}  // namespace patch
