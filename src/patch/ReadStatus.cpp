#include "patch/patch.h"
#include "registry/basRegistry.h"

namespace patch {

StatusCaptions ReadStatus() {
    RegValue unreal = basRegistry::QueryValue(sys::hkeyClassesRoot, u"unreal\\Shell\\open\\command", u"");
    RegValue ut2k3 = basRegistry::QueryValue(sys::hkeyClassesRoot, u"ut2k3\\Shell\\open\\command", u"");
    return statusCaptions(unreal, ut2k3);
}

}  // namespace patch
