/*
 * Reads the default value of both schemes' open commands anew on each call and shows the captions
 * built from them on the form.
 */
#include "patch/statusCaptions.h"
#include "registry/basRegistry.h"
#include "ui/Form1.h"

void Form1::checkStatus() {
    RegValue unreal = basRegistry::QueryValue(sys::HKEY_CLASSES_ROOT, u"unreal\\Shell\\open\\command", u"");
    RegValue ut2k3 = basRegistry::QueryValue(sys::HKEY_CLASSES_ROOT, u"ut2k3\\Shell\\open\\command", u"");
    StatusCaptions captions = statusCaptions(unreal, ut2k3);
    SetText("statunreal", captions.statunreal);
    SetText("statut2k3", captions.statut2k3);
}
