// display.h on Xlib and FLTK: the X display, opened only when a window is about to appear.
#include "display.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>

#include "look.h"

namespace unixsys {

bool TryOpenDisplay() {
    if (fl_display) return true;
    // Opened here rather than by FLTK, which ends the program when it cannot.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    fl_open_display(display);
    ApplyLook();
    return true;
}

void RequireDisplay() {
    if (TryOpenDisplay()) return;
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "velqor: Velqor needs a graphical display, and %s%s%s.\n"
                 "On a machine without one, run it on a virtual display: xvfb-run velqor\n",
                 name && *name ? "the display \"" : "DISPLAY is not set", name && *name ? name : "",
                 name && *name ? "\" cannot be opened" : "");
    std::exit(1);
}

}  // namespace unixsys
