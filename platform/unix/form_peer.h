// The FLTK widgets behind a loaded sys::Form. Shared with the GUI tests.
#pragma once

#include <FL/Fl_Widget.H>

#include <memory>
#include <string_view>
#include <vector>

#include "platform.h"
#include "widgets.h"

namespace sys {

struct Form::Peer {
    struct Control {
        const ControlLayout* layout;
        Fl_Widget* widget;
    };

    explicit Peer(Form& form);
    ~Peer();

    // Builds the window and its controls from the layout, unshown.
    void Create(const FormLayout& layout);

    Form& form;
    unixsys::FormWindow* window = nullptr;
    std::vector<Control> controls;  // in creation order
    bool shownBefore = false;

    Fl_Widget* Find(std::string_view name) const;
    const Control* FindControl(std::string_view name) const;

    // The peer of a loaded form, nullptr when it is not loaded.
    static Peer* Of(Form& form) { return form.peer_.get(); }
    // Unloads the form: its widgets go, Loaded() is false.
    static void Unload(Form& form) { form.peer_.reset(); }

private:
    void CreateControls(const FormLayout& layout);
    void ArrangeTabOrder();
};

}  // namespace sys

namespace unixsys {

// The forms now loaded, in the order they were loaded.
const std::vector<sys::Form*>& LoadedForms();

// Runs a control's Click; an error nobody caught goes to the report.
void DispatchClick(sys::Form& form, const char* control);

}  // namespace unixsys
