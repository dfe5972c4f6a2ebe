// sys::MsgBox on FLTK: one OK button, no icon, modal to the whole program. Without
// a display its text goes to standard error.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>

#include "display.h"
#include "look.h"
#include "platform.h"
#include "text_wrap.h"
#include "unix.h"
#include "widgets.h"

namespace sys {

namespace {
// Sizes a window around its text, then runs a nested event loop until the window is hidden, so
// MsgBox returns only after the user has closed it. Other windows' events are still processed
// meanwhile, though modality keeps input from them.
constexpr int margin = 12, textTop = 16, gap = 16, buttonWidth = 75, buttonHeight = 23;
constexpr int widestText = 420, narrowestClient = 120;

void OnOk(Fl_Widget* widget, void*) { widget->window()->hide(); }

void ShowBox(const std::string& text, const std::string& caption) {
    // fl_width and fl_height measure in the current font, so it must be set first.
    fl_font(FL_HELVETICA, unixsys::textSize);
    auto measure = [](const std::string& piece) { return static_cast<int>(fl_width(piece.c_str())); };
    // These lines serve only to measure; the label receives the unwrapped text.
    std::vector<std::string> lines = unixsys::WrapAtBlanks(text, widestText, measure);
    int textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, measure(line));
    int textHeight = static_cast<int>(lines.size()) * fl_height();
    // Text 200 pixels wide gives 224; text 40 wide gives 64, below the button's 99, so the minimum
    // of 120 applies.
    int width = std::max({textWidth + 2 * margin, buttonWidth + 2 * margin, narrowestClient});
    int height = textTop + textHeight + gap + buttonHeight + margin;

    Fl_Group::current(nullptr);
    // The window lives on the stack and deletes its children, created with new between begin and
    // end, when it goes out of scope.
    unixsys::FormWindow box(width, height, caption.c_str());
    box.begin();
    auto* label = new unixsys::Label(margin, textTop, width - 2 * margin, textHeight, true);
    label->text(text);
    auto* ok = new unixsys::PushButton((width - buttonWidth) / 2, height - margin - buttonHeight, buttonWidth,
                                       buttonHeight);
    ok->caption("OK");
    ok->callback(OnOk);
    box.end();
    box.tabOrder({ok});
    // Escape and the close box close it, as OK does.
    box.callback([](Fl_Widget* window, void*) { window->hide(); });
    box.position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
    box.set_modal();
    box.show();
    ok->take_focus();
    while (box.shown()) Fl::wait();
}
}  // namespace

void MsgBox(const std::u16string& text, int /*style*/, const std::u16string& title) {
    std::string caption = unixsys::Utf8(title.empty() ? u"velqor" : title);
    if (!unixsys::TryOpenDisplay()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), unixsys::Utf8(text).c_str());
        return;
    }
    ShowBox(unixsys::Utf8(text), caption);
}

}  // namespace sys
