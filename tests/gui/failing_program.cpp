// velqor-failing: the Linux program's entry point (platform/unix/entry.cpp)
// with a Main that fails the way no platform call does.
//   velqor-failing main    Main throws a std::runtime_error
//   velqor-failing click   Main shows a window "Failing" whose button "Fail"
//                          throws one when clicked
// Once a modal box is shown, its text is printed on standard output, so that
// a test can check what the report said.
#include <FL/Fl.H>

#include <cstdio>
#include <stdexcept>

#include "failing_form.h"
#include "platform.h"
#include "widgets.h"

namespace {

void PrintModalText(void*) {
    if (Fl_Window* box = Fl::modal()) {
        for (int i = 0; i < box->children(); ++i) {
            if (auto* label = dynamic_cast<unixsys::Label*>(box->child(i))) {
                std::printf("%s\n", label->text().c_str());
                std::fflush(stdout);
                return;
            }
        }
    }
    Fl::repeat_timeout(0.05, PrintModalText);
}

}  // namespace

namespace Module1 {

void Main() {
    Fl::add_timeout(0.05, PrintModalText);
    if (sys::CommandLineText() == u"main") throw std::runtime_error("Main went wrong");
    static gui::FailingForm form([] { throw std::runtime_error("The click went wrong"); });
    form.Show();
}

}  // namespace Module1
