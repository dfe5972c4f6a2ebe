#include "ui/Form2.h"

namespace {
constexpr int showNormal = 1;  // SW_SHOWNORMAL, for the browser
}  // namespace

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
