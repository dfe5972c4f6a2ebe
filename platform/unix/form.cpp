// Interim: windows as a plain model of their controls' texts, without a display.
// To be replaced by the FLTK windows.
#include <map>

#include "platform.h"
#include "unix.h"

namespace sys {

struct Form::Peer {
    std::map<std::string, std::u16string, std::less<>> texts;
};

Form::Form(const FormLayout& layout) : layout_(layout) {}
Form::~Form() = default;

void Form::EnsureLoaded() {
    if (peer_) return;
    peer_ = std::make_unique<Peer>();
    for (const ControlLayout& control : layout_.controls) peer_->texts[control.name] = control.caption;
    Load();
}

void Form::Show() { EnsureLoaded(); }
bool Form::Loaded() const { return peer_ != nullptr; }

std::u16string Form::Text(std::string_view control) {
    EnsureLoaded();
    auto it = peer_->texts.find(control);
    return it == peer_->texts.end() ? std::u16string() : it->second;
}

void Form::SetText(std::string_view control, const std::u16string& text) {
    EnsureLoaded();
    auto it = peer_->texts.find(control);
    if (it != peer_->texts.end()) it->second = text;
}

Hwnd Form::Handle() { return reinterpret_cast<Hwnd>(this); }

}  // namespace sys

namespace unixsys {
void RunEventLoop() {}
}  // namespace unixsys
