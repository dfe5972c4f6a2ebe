// The controls of the stand-in's windows, drawn like their Windows classics.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Widget.H>

#include <string>
#include <vector>

namespace unixsys {

// A frame: an etched rectangle from half a text height down, the caption on
// its top line. Tab and arrow keys go on to the window, which knows the order.
class GroupBox : public Fl_Group {
public:
    GroupBox(int x, int y, int w, int h);
    void caption(const std::string& text);
    const std::string& caption() const { return caption_; }
    void draw() override;
    int handle(int event) override;

private:
    std::string caption_;
};

// A label: its caption broken into lines at blanks, nothing drawn outside its
// rectangle; with a transparent background the window shows through. A click
// runs the callback.
class Label : public Fl_Widget {
public:
    Label(int x, int y, int w, int h, bool transparent);
    void text(const std::string& text);
    const std::string& text() const { return text_; }
    bool transparent() const { return transparent_; }
    std::vector<std::string> Lines() const;  // as drawn, with the label's font
    // Lines broken by the caller, drawn instead of the text's own breaking.
    void brokenLines(std::vector<std::string> lines) { brokenLines_ = std::move(lines); }
    void draw() override;
    int handle(int event) override;

private:
    bool Overstruck() const;
    std::string text_;
    std::vector<std::string> brokenLines_;
    bool transparent_;
};

// A push button that Enter presses too while it has the focus, as on Windows.
class PushButton : public Fl_Button {
public:
    PushButton(int x, int y, int w, int h);
    void caption(const std::string& text);
    const std::string& caption() const { return caption_; }
    int handle(int event) override;

private:
    std::string caption_;
};

// A single-line text box with the sunken look.
class TextBox : public Fl_Input {
public:
    TextBox(int x, int y, int w, int h);
};

// A top-level window: the face colour, a picture at its own size from the
// top-left corner, and Tab/Shift+Tab through the controls in tab order.
// Escape does not close it; the close box runs the callback.
class FormWindow : public Fl_Double_Window {
public:
    FormWindow(int w, int h, const char* caption);
    void picture(Fl_Image* image) { picture_ = image; }
    Fl_Image* picture() const { return picture_; }
    // The controls that take the focus, in tab order.
    void tabOrder(std::vector<Fl_Widget*> order) { tabOrder_ = std::move(order); }
    const std::vector<Fl_Widget*>& tabOrder() const { return tabOrder_; }
    void FocusFirst();
    void draw() override;
    int handle(int event) override;

private:
    void MoveFocus(int step);
    Fl_Image* picture_ = nullptr;
    std::vector<Fl_Widget*> tabOrder_;
};

// "@" starts a symbol in an FLTK label; doubled it stands for itself.
std::string PlainLabel(const std::string& text);

}  // namespace unixsys
