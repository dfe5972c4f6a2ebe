// display.h on Xlib and FLTK: the X display, opened only when a window is about to appear.
#include "display.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "look.h"

// FLTK reads its options from preference files, the user's ~/.fltk and
// /etc/fltk, the first time one is asked for, and writes each file back
// when it is missing. Velqor keeps no settings and leaves both as it found
// them: the options are marked as read, at the defaults that FLTK documents
// (arrow keys move no focus; focus shown, text dragged, tooltips, GTK file
// dialogs on). Both are zero until then, before any code runs.
extern "C" unsigned char fltkOptionsRead __asm__("_ZN2Fl13options_read_E");
extern "C" unsigned char fltkOptions[Fl::OPTION_LAST] __asm__("_ZN2Fl8options_E");

namespace {
const bool optionsSet = [] {
    fltkOptions[Fl::OPTION_ARROW_FOCUS] = 0;
    fltkOptions[Fl::OPTION_VISIBLE_FOCUS] = 1;
    fltkOptions[Fl::OPTION_DND_TEXT] = 1;
    fltkOptions[Fl::OPTION_SHOW_TOOLTIPS] = 1;
    fltkOptions[Fl::OPTION_FNFC_USES_GTK] = 1;
    fltkOptionsRead = 1;
    return true;
}();
}  // namespace

namespace unixsys {

bool TryOpenDisplay() {
    (void)optionsSet;
    if (fl_display) return true;
    // Opened here rather than by FLTK, which ends the program when it cannot.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    fl_open_display(display);
    ApplyLook();
    return true;
}

namespace {
// This program's own path, quoted for a shell: the hint then works from any
// folder.
std::string ProgramForShell() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string program = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "velqor";
    std::string quoted = "'";
    for (char c : program) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
}  // namespace

void RequireDisplay() {
    if (TryOpenDisplay()) return;
    const char* name = std::getenv("DISPLAY");
    const bool named = name && *name;
    std::fprintf(stderr,
                 "velqor: Velqor needs a graphical display, and %s%s%s.\n"
                 "On a machine without one, start it on a virtual display (Debian packages xvfb, xdotool,\n"
                 "imagemagick), then press its keys and take a screenshot there:\n"
                 "  Xvfb :99 -screen 0 1024x768x24 &\n"
                 "  DISPLAY=:99 %s &\n"
                 "  DISPLAY=:99 xdotool search --sync --name '^Velqor$' windowfocus --sync key Return\n"
                 "  DISPLAY=:99 import -window root velqor.png\n",
                 named ? "the display \"" : "DISPLAY is not set", named ? name : "",
                 named ? "\" cannot be opened" : "", ProgramForShell().c_str());
    std::exit(1);
}

}  // namespace unixsys
