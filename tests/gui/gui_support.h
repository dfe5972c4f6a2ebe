// Driving the stand-in's windows in-process through FLTK's own event
// handling, on a real display.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <functional>
#include <string>
#include <vector>

#include "form_peer.h"
#include "platform.h"

namespace gui {

// The process's throwaway system root: drive_c with fake game folders.
const std::string& Root();

// The widget of a loaded form's control; fails the test when there is none.
Fl_Widget* Control(sys::Form& form, const char* name);
Fl_Window* WindowOf(sys::Form& form);

// A left click in the middle of a widget (or at a point of its window).
void Click(Fl_Widget* widget);
void ClickAt(Fl_Window* window, int x, int y);
// A key press as the window's keyboard events arrive.
void Key(Fl_Window* window, int key, int state = 0);
// The window manager's close box.
void CloseBox(Fl_Window* window);

// Runs fn from the event loop after a moment.
void Later(std::function<void()> fn, double seconds = 0.05);

// Runs fn from the event loop once ready() holds (checked every moment):
// how a test acts inside a modal dialog that a click opened.
void When(std::function<bool()> ready, std::function<void()> fn);
// The innermost modal window once it is shown, and the open folder picker
// once its callback has run.
void WhenModal(std::function<void(Fl_Window*)> fn);

// The pixels (RGB, row by row) of part of a shown window as it draws itself,
// drawn into an image of its own: unlike reading the screen, this does not
// depend on the window having been exposed yet, nor on another window lying
// over it.
std::vector<unsigned char> Drawn(Fl_Window* window, int x, int y, int w, int h);

// Handles events until done() holds; false after the time is up.
bool RunUntil(const std::function<bool()>& done, double seconds = 5);

}  // namespace gui
