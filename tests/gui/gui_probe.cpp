// velqor-gui-probe: helps the end-to-end test look at the program's windows.
//   velqor-gui-probe status OUT.ppm   shows a main window over the same store,
//                                     prints its two status lines and saves
//                                     what the window shows as a PPM picture
//   velqor-gui-probe close WINDOW     asks a window to close, as a window
//                                     manager's close box does
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "display.h"
#include "ui/Form1.h"
#include "unix.h"

namespace {

int SaveStatusLines(const char* out) {
    Form1 form;
    form.Text("pathut");  // loads it: the Load event reads the store
    auto* window = reinterpret_cast<Fl_Window*>(form.Handle());
    window->position(700, 500);  // away from the program's own windows
    form.Show();
    window->wait_for_expose();
    Fl::flush();
    std::printf("%s\n%s\n", unixsys::Utf8(form.Text("statunreal")).c_str(),
                unixsys::Utf8(form.Text("statut2k3")).c_str());
    window->make_current();
    std::vector<unsigned char> pixels(window->w() * window->h() * 3);
    fl_read_image(pixels.data(), 0, 0, window->w(), window->h());
    FILE* file = std::fopen(out, "wb");
    if (!file) return 1;
    std::fprintf(file, "P6\n%d %d\n255\n", window->w(), window->h());
    std::fwrite(pixels.data(), 1, pixels.size(), file);
    std::fclose(file);
    return 0;
}

int AskToClose(const char* id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    Window window = std::strtoul(id, nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string verb = argc == 3 ? argv[1] : "";
    if (verb == "status") {
        unixsys::RequireDisplay();
        return SaveStatusLines(argv[2]);
    }
    if (verb == "close") return AskToClose(argv[2]);
    std::fprintf(stderr, "usage: velqor-gui-probe status OUT.ppm | close WINDOW\n");
    return 2;
}
