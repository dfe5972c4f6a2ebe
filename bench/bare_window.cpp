// The floor of window mode: a bare FLTK window of the main window's size,
// shown and drawn, then the end.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

int main() {
    Fl_Window window(312, 223, "Velqor");
    window.show();
    // Drawn: shown, and no damage left to draw.
    do {
        Fl::wait();
        Fl::flush();
    } while (!window.visible() || Fl::damage());
    XSync(fl_display, False);
    return 0;
}
