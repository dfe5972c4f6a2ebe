// sys::Form on FLTK: windows built from their layout, loaded before the first
// show, unloaded when the user closes them.
#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets.h"
#include "shared/report_exception.h"
#include "display.h"
#include "form_peer.h"
#include "look.h"
#include "unix.h"

namespace unixsys {

namespace {
// Builds FLTK windows from form layouts and carries their events back to the forms. Show, Text,
// SetText and Handle go through EnsureLoaded, which creates the Peer on first need; the Peer owns
// the window until Unload or the form's destruction. Clicks travel from OnControl through
// DispatchClick to Form::Click, and closing goes through OnClose, which destroys the Peer.
// EnsureLoaded adds a form to loadedForms, ~Peer takes it out, and RunEventLoop ends once the list
// is empty.
std::vector<sys::Form*> loadedForms;

// The data is only the layout entry, so the form is found by climbing to the outermost window,
// whose user_data holds the Peer. ~Peer clears that pointer, so a click on a window awaiting
// deletion is dropped.
void OnControl(Fl_Widget* widget, void* data) {
    auto* layout = static_cast<const sys::ControlLayout*>(data);
    auto* window = widget->window();
    while (window && window->window()) window = window->window();
    if (!window) return;
    auto* peer = static_cast<sys::Form::Peer*>(window->user_data());
    if (!peer) return;
    DispatchClick(peer->form, layout->name);
}

void OnClose(Fl_Widget*, void* data) {
    // A Windows window without a cancel button ignores Escape.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    // Unload runs inside the window's own callback; this works because ~Peer queues the window for
    // deletion instead of deleting it at once.
    auto* peer = static_cast<sys::Form::Peer*>(data);
    if (!peer) return;
    sys::Form::Peer::Unload(peer->form);
}

// Expects x and y in window pixels, already offset by any frame. Buttons and labels keep the
// address of control as callback data, so the layout must outlive the widgets.
Fl_Widget* Build(const sys::ControlLayout& control, int x, int y) {
    int w = Pixels(control.width), h = Pixels(control.height);
    std::string caption = Utf8(control.caption ? control.caption : u"");
    Fl_Font font = FontOf(control.font);
    int size = FontSize(control.font);
    switch (control.kind) {
    case sys::ControlKind::Frame: {
        auto* frame = new GroupBox(x, y, w, h);
        frame->caption(caption);
        frame->labelfont(font);
        frame->labelsize(size);
        frame->labelcolor(ColorOf(control.foreColor, FL_BLACK));
        return frame;
    }
    case sys::ControlKind::TextBox: {
        auto* box = new TextBox(x, y, w, h);
        box->value(caption.c_str());
        box->textfont(font);
        box->textsize(size);
        box->textcolor(ColorOf(control.foreColor, FL_BLACK));
        return box;
    }
    case sys::ControlKind::Button: {
        auto* button = new PushButton(x, y, w, h);
        button->caption(caption);
        button->labelfont(font);
        button->labelsize(size);
        button->labelcolor(ColorOf(control.foreColor, FL_BLACK));
        button->callback(OnControl, const_cast<sys::ControlLayout*>(&control));
        return button;
    }
    case sys::ControlKind::Label: {
        auto* label = new Label(x, y, w, h, control.transparent);
        label->text(caption);
        label->labelfont(font);
        label->labelsize(size);
        label->labelcolor(ColorOf(control.foreColor, FL_BLACK));
        label->callback(OnControl, const_cast<sys::ControlLayout*>(&control));
        return label;
    }
    }
    return nullptr;
}

bool TakesFocus(sys::ControlKind kind) { return kind == sys::ControlKind::TextBox || kind == sys::ControlKind::Button; }
}  // namespace

const std::vector<sys::Form*>& LoadedForms() { return loadedForms; }

// Catches here so that an exception from Click does not unwind through FLTK's event code.
// OnControl touches neither widget nor peer afterwards, so a Click may unload its own form.
void DispatchClick(sys::Form& form, const char* control) {
    try {
        form.Click(control);
    } catch (...) {
        sys::ReportCurrentException();
    }
}

void RunEventLoop() {
    // For tools/bench: end as soon as the windows are shown and drawn.
    const bool exitWhenDrawn = std::getenv("VELQOR_EXIT_WHEN_DRAWN") != nullptr;
    while (!loadedForms.empty()) {
        // Windows loaded but never shown cannot be closed by anyone.
        if (!fl_display) return;
        Fl::wait();
        if (exitWhenDrawn) {
            Fl::flush();
            // Leaves only when a window is visible and no redraw is pending. XSync waits for the X
            // server to process the drawing requests; _Exit then skips destructors and exit
            // handlers.
            if (Fl::first_window() && Fl::first_window()->visible() && !Fl::damage()) {
                XSync(fl_display, False);
                std::_Exit(0);
            }
        }
    }
}

}  // namespace unixsys

namespace sys {

using unixsys::Pixels;

Form::Peer::Peer(Form& owner) : form(owner) {}

// Clears user_data before the window goes, so late callbacks find null. Fl::delete_widget defers
// the deletion, which also frees the child controls, because this may run within a callback of one
// of them.
Form::Peer::~Peer() {
    auto& loaded = unixsys::loadedForms;
    loaded.erase(std::remove(loaded.begin(), loaded.end(), &form), loaded.end());
    if (window) {
        window->user_data(nullptr);
        window->hide();
        Fl::delete_widget(window);
    }
}

// Matches the exact name, case included; among duplicates the first created wins. The result
// points into controls, so adding a control can invalidate it.
const Form::Peer::Control* Form::Peer::FindControl(std::string_view name) const {
    for (const Control& control : controls) {
        if (name == control.layout->name) return &control;
    }
    return nullptr;
}

Fl_Widget* Form::Peer::Find(std::string_view name) const {
    const Control* control = FindControl(name);
    return control ? control->widget : nullptr;
}

void Form::Peer::Create(const FormLayout& layout) {
    Fl_Group::current(nullptr);
    window = new unixsys::FormWindow(Pixels(layout.clientWidth), Pixels(layout.clientHeight),
                                     unixsys::Utf8(layout.caption).c_str());
    window->user_data(this);
    window->callback(unixsys::OnClose, this);
    window->picture(unixsys::PictureImage(layout.picture));
    CreateControls(layout);
    ArrangeTabOrder();
}

// Places inside a frame count from the frame's corner.
void Form::Peer::CreateControls(const FormLayout& layout) {
    for (const ControlLayout& control : layout.controls) {
        Fl_Group* parent = window;
        int x = Pixels(control.left), y = Pixels(control.top);
        // Find sees only controls built so far, so a frame must precede its contents in the
        // layout; otherwise they land on the window, unshifted. FLTK counts places from the
        // window: in a frame at x 100, a left of 120 twips (8 pixels) becomes 108.
        if (control.container) {
            Fl_Widget* container = Find(control.container);
            if (auto* group = dynamic_cast<Fl_Group*>(container)) {
                parent = group;
                x += group->x();
                y += group->y();
            }
        }
        // An FLTK group makes itself current when constructed, and later widgets would join it
        // automatically. Clearing it leaves the parent to the add call below.
        Fl_Group::current(nullptr);
        Fl_Widget* widget = unixsys::Build(control, x, y);
        parent->add(widget);
        controls.push_back({&control, widget});
    }
    Fl_Group::current(nullptr);
}

// The window moves the focus in tab-index order among the controls that take it.
void Form::Peer::ArrangeTabOrder() {
    std::vector<const Control*> order;
    for (const Control& control : controls) {
        if (unixsys::TakesFocus(control.layout->kind)) order.push_back(&control);
    }
    // Stable, so controls with equal tab indexes keep their creation order.
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->layout->tabIndex < b->layout->tabIndex; });
    std::vector<Fl_Widget*> tabOrder;
    for (const Control* control : order) tabOrder.push_back(control->widget);
    window->tabOrder(tabOrder);
}

Form::Form(const FormLayout& layout) : layout_(layout) {}
Form::~Form() = default;

// peer_ is set before Load runs, so Load can use Text or SetText: they come back here and return
// at once. If Create throws, the form stays unloaded and unlisted.
void Form::EnsureLoaded() {
    if (peer_) return;
    auto peer = std::make_unique<Peer>(*this);
    peer->Create(layout_);
    unixsys::loadedForms.push_back(this);
    peer_ = std::move(peer);
    Load();
}

void Form::Show() {
    EnsureLoaded();
    unixsys::RequireDisplay();
    Peer& peer = *peer_;
    if (layout_.icon != Asset::NoAsset && !peer.window->shown()) {
        if (const Fl_RGB_Image* icon = unixsys::IconImage()) peer.window->icon(icon);
    }
    peer.window->show();  // a shown window comes to the front
    // Later calls leave the focus where the user put it. A form unloaded and loaded again has a
    // new Peer, so it starts at the first control again.
    if (!peer.shownBefore) {
        peer.shownBefore = true;
        peer.window->FocusFirst();
    }
}

bool Form::Loaded() const { return peer_ != nullptr; }

// Even a read loads the form and so runs Load. An unknown name gives a null widget, which fails
// each cast and yields empty text.
std::u16string Form::Text(std::string_view control) {
    EnsureLoaded();
    Fl_Widget* widget = peer_->Find(control);
    if (auto* box = dynamic_cast<Fl_Input*>(widget)) return unixsys::Utf16(box->value());
    if (auto* label = dynamic_cast<unixsys::Label*>(widget)) return unixsys::Utf16(label->text());
    if (auto* button = dynamic_cast<unixsys::PushButton*>(widget)) return unixsys::Utf16(button->caption());
    if (auto* frame = dynamic_cast<unixsys::GroupBox*>(widget)) return unixsys::Utf16(frame->caption());
    return u"";
}

void Form::SetText(std::string_view control, const std::u16string& text) {
    EnsureLoaded();
    Fl_Widget* widget = peer_->Find(control);
    std::string utf8 = unixsys::Utf8(text);
    if (auto* box = dynamic_cast<Fl_Input*>(widget)) {
        box->value(utf8.c_str());
    } else if (auto* label = dynamic_cast<unixsys::Label*>(widget)) {
        label->text(utf8);
    } else if (auto* button = dynamic_cast<unixsys::PushButton*>(widget)) {
        button->caption(utf8);
    } else if (auto* frame = dynamic_cast<unixsys::GroupBox*>(widget)) {
        frame->caption(utf8);
    }
}

// The handle is the window's address, so it holds only until the form is unloaded.
Hwnd Form::Handle() {
    EnsureLoaded();
    return reinterpret_cast<Hwnd>(peer_->window);
}

}  // namespace sys
