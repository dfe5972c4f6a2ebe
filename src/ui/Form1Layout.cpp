/*
 * Describes one window as data: caption, size, icon and a flat list of controls. The table is
 * built on the first call, and later calls return the same object by reference. A control names
 * its container by string; nullptr puts it directly on the window.
 */
#include "ui/Form1.h"

using sys::ControlKind;

// In creation order; places in twips inside the container.
const sys::FormLayout& Form1Layout() {
    // A frame comes before the controls that name it. Example: pathut2k3 has top 240 in Frame2,
    // whose top is 1200, so it sits 1440 twips down the window.
    static const sys::FormLayout layout{
        u"Velqor",
        4680,
        3345,
        sys::Asset::Icon,
        sys::Asset::NoAsset,
        {
            {ControlKind::Button, "info", nullptr, 120, 2880, 1215, 375, u"Info", 7},
            {ControlKind::Button, "make", nullptr, 3240, 2880, 1215, 375, u"!!! Patch !!!", 2},
            {ControlKind::Frame, "Frame2", nullptr, 0, 1200, 4575, 735, u"Unreal Tournament 2003", 1},
            {ControlKind::Button, "pathut2k3go", "Frame2", 4080, 240, 375, 375, u"...", 6},
            {ControlKind::TextBox, "pathut2k3", "Frame2", 120, 240, 3735, 375, u"c:\\ut2003", 4},
            {ControlKind::Frame, "Frame1", nullptr, 0, 120, 4575, 735, u"Unreal Tournament", 0},
            {ControlKind::Button, "pathutgo", "Frame1", 4080, 240, 375, 375, u"...", 5},
            {ControlKind::TextBox, "pathut", "Frame1", 120, 240, 3735, 375, u"c:\\unrealtournament", 3},
            {ControlKind::Label, "statut2k3", nullptr, 120, 2400, 4455, 255, u"UT2K3://", 9},
            {ControlKind::Label, "statunreal", nullptr, 120, 2040, 4455, 255, u"UNREAL://", 8},
        },
    };
    return layout;
}
