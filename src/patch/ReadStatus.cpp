/*
 * Reads the open commands of the unreal and ut2k3 schemes afresh on each call and lets
 * statusCaptions derive the result.
 */
#include "patch/patch.h"
#include "patch/registry_target.h"
#include "registry/basRegistry.h"

namespace patch {

StatusCaptions ReadStatus() {
    RegValue unreal = basRegistry::QueryValue(classesRoot.root, classesRoot.Path(u"unreal\\Shell\\open\\command"), u"");
    RegValue ut2k3 = basRegistry::QueryValue(classesRoot.root, classesRoot.Path(u"ut2k3\\Shell\\open\\command"), u"");
    return statusCaptions(unreal, ut2k3);
}

}  // namespace patch
