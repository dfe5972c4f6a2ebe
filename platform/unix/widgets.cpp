// widgets.h on FLTK: the controls, drawn like their Windows classics.
#include "widgets.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "look.h"
#include "text_wrap.h"

namespace unixsys {

namespace {
constexpr Fl_Font textFont = FL_HELVETICA;

bool IsNavigationKey(int key) {
    return key == FL_Tab || key == FL_Left || key == FL_Right || key == FL_Up || key == FL_Down;
}
}  // namespace

std::string PlainLabel(const std::string& text) {
    std::string plain;
    for (char c : text) {
        plain += c;
        if (c == '@') plain += '@';
    }
    return plain;
}

// --- GroupBox ---------------------------------------------------------------

GroupBox::GroupBox(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    box(FL_NO_BOX);
    labelfont(textFont);
    labelsize(textSize);
    end();
}

void GroupBox::caption(const std::string& text) {
    caption_ = text;
    redraw();
}

void GroupBox::draw() {
    if (damage() & ~FL_DAMAGE_CHILD) {
        fl_font(labelfont(), labelsize());
        int top = y() + fl_height() / 2;
        int height = y() + h() - top;
        // Etched: a shadow line with a highlight line inside and below it.
        fl_color(fl_rgb_color(128, 128, 128));
        fl_rect(x(), top, w() - 1, height - 1);
        fl_color(FL_WHITE);
        fl_line(x() + 1, top + 1, x() + w() - 3, top + 1);
        fl_line(x() + 1, top + 1, x() + 1, top + height - 3);
        fl_line(x(), top + height - 1, x() + w() - 1, top + height - 1);
        fl_line(x() + w() - 1, top, x() + w() - 1, top + height - 1);
        if (!caption_.empty()) {
            int textX = x() + 8;
            int width = static_cast<int>(fl_width(caption_.c_str()));
            fl_color(color());
            fl_rectf(textX - 2, y(), std::min(width + 4, w() - 8), fl_height());
            fl_push_clip(x(), y(), w(), h());
            fl_color(labelcolor());
            fl_draw(caption_.c_str(), textX, y() + fl_height() - fl_descent());
            fl_pop_clip();
        }
    }
    draw_children();
}

int GroupBox::handle(int event) {
    if (event == FL_KEYBOARD && IsNavigationKey(Fl::event_key())) return 0;
    return Fl_Group::handle(event);
}

// --- Label ------------------------------------------------------------------

Label::Label(int x, int y, int w, int h, bool transparent) : Fl_Widget(x, y, w, h), transparent_(transparent) {
    box(FL_NO_BOX);
    labelfont(textFont);
    labelsize(textSize);
    labelcolor(FL_BLACK);
    clear_visible_focus();
}

void Label::text(const std::string& text) {
    text_ = text;
    brokenLines_.clear();
    // A transparent label's old text is only gone once the window below is redrawn.
    if (transparent_ && window()) {
        window()->damage(FL_DAMAGE_ALL, x(), y(), w(), h());
    }
    redraw();
}

// Bold is drawn as Windows draws its bitmap sans serif in bold: the regular
// face struck twice, one pixel apart. Wine's Tahoma Bold shows no heavier at
// these sizes.
bool Label::Overstruck() const { return labelfont() == FL_HELVETICA_BOLD; }

std::vector<std::string> Label::Lines() const {
    if (!brokenLines_.empty()) return brokenLines_;
    fl_font(Overstruck() ? FL_HELVETICA : labelfont(), labelsize());
    int extra = Overstruck() ? 1 : 0;
    // Only the lines that can show: a value of any length may be a caption.
    const std::size_t shown = static_cast<std::size_t>(h() / std::max(1, fl_height()) + 1);
    const int width = w();
    return WrapAtBlanks(text_, width, [extra, width](const std::string& piece) {
        // A piece of more characters than pixels is too wide; measured, its
        // width would overflow the font library's 16 bits.
        if (VisiblePart(piece, width + 1).size() < piece.size()) return width + 1;
        return static_cast<int>(fl_width(piece.c_str())) + extra;
    }, shown);
}

void Label::draw() {
    if (!transparent_) {
        fl_color(color());
        fl_rectf(x(), y(), w(), h());
    }
    fl_push_clip(x(), y(), w(), h());
    std::vector<std::string> lines = Lines();
    fl_font(Overstruck() ? FL_HELVETICA : labelfont(), labelsize());
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    int lineHeight = fl_height();
    int baseline = y() + lineHeight - fl_descent();
    for (const std::string& line : lines) {
        if (baseline - lineHeight >= y() + h()) break;
        // Clipped before it goes to the X server, which refuses very long texts.
        const std::string visible = VisiblePart(line, w());
        fl_draw(visible.c_str(), x(), baseline);
        if (Overstruck()) fl_draw(visible.c_str(), x() + 1, baseline);
        baseline += lineHeight;
    }
    fl_pop_clip();
}

int Label::handle(int event) {
    switch (event) {
    case FL_PUSH:
        return Fl::event_button() == FL_LEFT_MOUSE ? 1 : 0;
    case FL_DRAG:
        return 1;
    case FL_RELEASE:
        if (Fl::event_inside(this)) do_callback();
        return 1;
    default:
        return 0;
    }
}

// --- PushButton -------------------------------------------------------------

PushButton::PushButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {
    box(FL_UP_BOX);
    down_box(FL_DOWN_BOX);
    labelfont(textFont);
    labelsize(textSize);
}

void PushButton::caption(const std::string& text) {
    caption_ = text;
    copy_label(PlainLabel(text).c_str());
}

int PushButton::handle(int event) {
    if (event == FL_KEYBOARD && Fl::focus() == this &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
        simulate_key_action();
        do_callback();
        return 1;
    }
    return Fl_Button::handle(event);
}

// --- TextBox ----------------------------------------------------------------

TextBox::TextBox(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {
    box(FL_DOWN_BOX);
    color(FL_WHITE);
    textfont(textFont);
    textsize(textSize);
}

// --- FormWindow -------------------------------------------------------------

FormWindow::FormWindow(int w, int h, const char* caption) : Fl_Double_Window(w, h) {
    copy_label(caption);
    box(FL_FLAT_BOX);
    color(FL_BACKGROUND_COLOR);
    size_range(w, h, w, h);  // nothing reacts to a resize
    end();
}

void FormWindow::draw() {
    // Inside the window, drawing is relative to its top-left corner, while
    // x() and y() give its place on the screen.
    int screenX = x(), screenY = y();
    Fl_Widget::x(0);
    Fl_Widget::y(0);
    if (damage() & ~FL_DAMAGE_CHILD) {
        draw_box();
        if (picture_) picture_->draw(0, 0);
    }
    draw_children();
    Fl_Widget::x(screenX);
    Fl_Widget::y(screenY);
}

void FormWindow::FocusFirst() {
    for (Fl_Widget* widget : tabOrder_) {
        if (widget->take_focus()) return;
    }
}

void FormWindow::MoveFocus(int step) {
    if (tabOrder_.empty()) return;
    int count = static_cast<int>(tabOrder_.size());
    auto current = std::find(tabOrder_.begin(), tabOrder_.end(), Fl::focus());
    int at = current == tabOrder_.end() ? (step > 0 ? -1 : 0) : static_cast<int>(current - tabOrder_.begin());
    for (int tried = 0; tried < count; ++tried) {
        at = ((at + step) % count + count) % count;
        if (tabOrder_[at]->take_focus()) return;
    }
}

int FormWindow::handle(int event) {
    if (event == FL_KEYBOARD && !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))) {
        int key = Fl::event_key();
        if (key == FL_Tab) {
            MoveFocus(Fl::event_state() & FL_SHIFT ? -1 : 1);
            return 1;
        }
        if (IsNavigationKey(key)) {
            // Arrow keys step from button to button; elsewhere they do nothing.
            if (dynamic_cast<Fl_Button*>(Fl::focus())) MoveFocus(key == FL_Left || key == FL_Up ? -1 : 1);
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}

}  // namespace unixsys
