// sys::MsgBox on FLTK: one OK button, no icon, modal to the whole program. Without
// a display its text goes to standard error.
//
// A path or a command in the text is never broken across lines: the player
// types or pastes it as shown. The box widens for one, up to the screen.
// Ctrl+C copies the whole message, as Windows' message boxes do.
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

class MessageWindow : public unixsys::FormWindow {
public:
    MessageWindow(int w, int h, const char* caption, std::string copied)
        : FormWindow(w, h, caption), copied_(std::move(copied)) {}

    int handle(int event) override {
        const bool ctrl = (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) == FL_CTRL;
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && ctrl &&
            (Fl::event_key() == 'c' || Fl::event_key() == FL_Insert)) {
            Fl::copy(copied_.c_str(), static_cast<int>(copied_.size()), 1);
            return 1;
        }
        return FormWindow::handle(event);
    }

private:
    std::string copied_;
};

// What Windows puts on the clipboard for a message box: its caption, its
// text and its button, between rules, with CRLF.
std::string CopiedText(const std::string& caption, const std::string& text) {
    const std::string rule = "---------------------------\r\n";
    std::string body;
    for (char c : text) {
        if (c == '\n' && (body.empty() || body.back() != '\r')) body += '\r';
        body += c;
    }
    return rule + caption + "\r\n" + rule + body + "\r\n" + rule + "OK   \r\n" + rule;
}

void ShowBox(const std::string& text, const std::string& caption) {
    fl_font(FL_HELVETICA, unixsys::textSize);
    auto measure = [](const std::string& piece) { return static_cast<int>(fl_width(piece.c_str())); };
    int textWidth = 0;
    const int widestOnScreen = Fl::w() - 2 * margin - 16;
    std::vector<std::string> lines = unixsys::WrapMessage(text, widestText, widestOnScreen, measure, textWidth);
    int textHeight = static_cast<int>(lines.size()) * fl_height();
    int width = std::max({textWidth + 2 * margin, buttonWidth + 2 * margin, narrowestClient});
    int height = textTop + textHeight + gap + buttonHeight + margin;

    Fl_Group::current(nullptr);
    MessageWindow box(width, height, caption.c_str(), CopiedText(caption, text));
    box.begin();
    auto* label = new unixsys::Label(margin, textTop, width - 2 * margin, textHeight, true);
    label->text(text);
    label->brokenLines(lines);
    auto* ok = new unixsys::PushButton((width - buttonWidth) / 2, height - margin - buttonHeight, buttonWidth,
                                       buttonHeight);
    ok->caption("OK");
    ok->callback(OnOk);
    box.end();
    box.tabOrder({ok});
    // Escape and the close box close it, as OK does.
    box.callback([](Fl_Widget* window, void*) { window->hide(); });
    box.position((Fl::w() - width) / 2, std::max(0, (Fl::h() - height) / 2));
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
