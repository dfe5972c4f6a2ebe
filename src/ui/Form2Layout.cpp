/*
 * Describes the information window as one fixed table of its size, pictures and three labels,
 * which the form's constructor fetches through Form2Layout.
 */
#include "ui/Form2.h"

#include "velqor_version.h"

using sys::ControlKind;

namespace {
constexpr std::uint32_t lightGrey = 0x00C0C0C0;
// The blue part is the high byte, the reverse of the usual web order.
constexpr std::uint32_t pureBlue = 0x00FF0000;            // 0x00BBGGRR
constexpr std::uint32_t activeBorderColour = 0x8000000A;  // system colour 10
}  // namespace

// In creation order; places in twips.
const sys::FormLayout& Form2Layout() {
    // Built on the first call and kept, so the returned reference stays valid until the program
    // ends.
    static const sys::FormLayout layout{
        u"Information",
        4680,
        4170,
        sys::Asset::Icon,
        sys::Asset::Background,
        {
            {ControlKind::Label, "Label1", nullptr, 120, 120, 4455, 1935, u"Label1", 0, lightGrey, true,
             {"MS Sans Serif", 9.75, 700, 0}},
            {ControlKind::Label, "Label2", nullptr, 120, 3840, 2535, 255, makerAddress, 1, pureBlue,
             true},
            {ControlKind::Label, "Label3", nullptr, 3840, 3840, 735, 255, u"V. " VELQOR_VERSION_SHORT, 2, activeBorderColour, true},
        },
    };
    return layout;
}
