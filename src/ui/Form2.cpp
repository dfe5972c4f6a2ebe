#include "ui/Form2.h"

namespace {
constexpr std::uint32_t lightGrey = 0x00C0C0C0;
constexpr std::uint32_t pureBlue = 0x00FF0000;              // 0x00BBGGRR
constexpr std::uint32_t activeBorderColour = 0x8000000A;    // system colour 10
constexpr int showNormal = 1;                              // SW_SHOWNORMAL, for the browser
}  // namespace

const sys::FormLayout& Form2Layout() {
    using sys::ControlKind;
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
            {ControlKind::Label, "Label3", nullptr, 3840, 3840, 735, 255, u"V. 1.0", 2, activeBorderColour, true},
        },
    };
    return layout;
}

Form2::Form2() : sys::Form(Form2Layout()) {}

void Form2::Load() {
    // Set, then appended to: the description is the same however often the
    // window is loaded.
    SetText("Label1", u"Simple patch for the ut2k3 protocol,");
    SetText("Label1", Text("Label1") + u"when you have both UT and UT2k3 installed on your pc,");
    SetText("Label1", Text("Label1") +
                          u"clicking a link like unreal:// will start the last game installed of the two in order "
                          u"of time.");
    SetText("Label1", Text("Label1") +
                          u"the patch will edit a few lines in the ut2003.ini, restore the old ut url protocol and "
                          u"create");
    SetText("Label1", Text("Label1") + u" a new protocol for ut2k3 ( ut2k3:// )");
}

void Form2::Click(std::string_view control) {
    if (control != "Label2") return;
    // Whether the address could be opened is not the window's business.
    sys::ShellExecuteA(0, "Open", sys::ToAnsi(makerAddress).c_str(), nullptr, nullptr, showNormal);
}

Form2& TheForm2() {
    static Form2* form = new Form2();  // lives as long as the program
    return *form;
}
