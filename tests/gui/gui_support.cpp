/*
 * Drives FLTK windows from within the test process: the helpers fill in FLTK's shared Fl::e_ event
 * fields and pass the event to Fl::handle. Before the tests run, a global environment makes a
 * throwaway root, names it in VELQOR_SYSTEM_ROOT and opens the display. Later, When and WhenModal
 * queue work as timeouts, which also fire in the nested loop of a modal dialog, so a test has to
 * queue them before the call that opens the dialog and blocks.
 */
#include "gui_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_RGB_Image.H>

#include "display.h"
#include "support/temp_folder.h"

namespace gui {

namespace {
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Removed at exit, past TearDown; a death test's forked child leaves it alone.
        static const testsupport::TempFolder folder("velqor-gui");
        root_ = folder.Path();
        setenv("VELQOR_SYSTEM_ROOT", root_.c_str(), 1);
        for (const char* path : {"drive_c/unrealtournament/system", "drive_c/ut2003/system", "drive_c/Games/UT2004",
                                 "drive_c/Games/.hidden"}) {
            std::filesystem::create_directories(root_ + "/" + path);
        }
        // A test that hangs in a modal loop ends instead of blocking the run.
        alarm(120);
        // Cleared so that an error left by an earlier call is not reported as the reason; zero
        // afterwards prints "no reason given".
        errno = 0;
        if (!unixsys::TryOpenDisplay()) {
            // A failure, not a skip: these tests are how the windows are checked.
            // Which display, and why the connection failed (Xlib leaves the
            // socket's errno): a display that was there a moment ago is a fault
            // of the run, not of the test.
            const int error = errno;
            const char* name = std::getenv("DISPLAY");
            std::fprintf(stderr, "these tests need an X display (e.g. Xvfb) in DISPLAY; \"%s\" could not be opened: %s\n",
                         name ? name : "", error ? std::strerror(error) : "no reason given");
            std::exit(1);
        }
    }
    static std::string root_;
};
std::string GuiEnvironment::root_;

// The initializer registers the environment before main runs; GoogleTest owns the object and
// deletes it.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

void Pointer(Fl_Window* window, int x, int y) {
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window->x() + x;
    Fl::e_y_root = window->y() + y;
}
}  // namespace

const std::string& Root() { return GuiEnvironment::root_; }

// ASSERT cannot be used in a function that returns a value, so a missing control is recorded as a
// failure and still comes back as nullptr; a caller that uses the result must check it.
Fl_Widget* Control(sys::Form& form, const char* name) {
    sys::Form::Peer* peer = sys::Form::Peer::Of(form);
    EXPECT_NE(peer, nullptr) << "the form is not loaded";
    Fl_Widget* widget = peer ? peer->Find(name) : nullptr;
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

Fl_Window* WindowOf(sys::Form& form) { return reinterpret_cast<Fl_Window*>(form.Handle()); }

void ClickAt(Fl_Window* window, int x, int y) {
    Pointer(window, x, y);
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    // Zero repeats: a single click, however soon it follows another one.
    Fl::e_clicks = 0;
    Fl::e_is_click = 1;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, window);
    // Handling the push can change the shared event fields, so the release sets them again, now
    // with no button held.
    Pointer(window, x, y);
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, window);
}

void Click(Fl_Widget* widget) {
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    // A child's x and y are relative to its window, not to its group, so no frame offset is added:
    // a 25 by 25 button at (272, 24) is clicked at (284, 36).
    ClickAt(window, widget->x() + widget->w() / 2, widget->y() + widget->h() / 2);
}

void Key(Fl_Window* window, int key, int state) {
    // Static because Fl::e_text keeps pointing here after the return. Keys from 128 up, such as
    // FL_Enter, carry no text and get length 0.
    static char text[2];
    text[0] = key < 128 ? static_cast<char>(key) : 0;
    text[1] = 0;
    Fl::e_keysym = key;
    Fl::e_original_keysym = key;
    Fl::e_state = state;
    Fl::e_text = text;
    Fl::e_length = text[0] ? 1 : 0;
    Fl::handle(FL_KEYBOARD, window);
    Fl::e_state = 0;
}

void CloseBox(Fl_Window* window) { Fl::handle(FL_CLOSE, window); }

void Later(std::function<void()> fn, double seconds) {
    // A timeout passes on just one pointer, so the function travels on the heap; the timeout fires
    // once, and its callback frees it.
    auto* task = new std::function<void()>(std::move(fn));
    Fl::add_timeout(seconds, [](void* data) {
        auto* run = static_cast<std::function<void()>*>(data);
        (*run)();
        delete run;
    }, task);
}

// Each miss queues a new check instead of waiting, so other events are handled in between. What
// the functions capture by reference must live until they have run.
void When(std::function<bool()> ready, std::function<void()> fn) {
    Later([ready, fn] {
        if (ready()) {
            fn();
        } else {
            When(ready, fn);
        }
    }, 0.02);
}

void WhenModal(std::function<void(Fl_Window*)> fn) {
    When([] { return Fl::modal() && Fl::modal()->shown(); }, [fn] { fn(Fl::modal()); });
}

std::vector<unsigned char> Drawn(Fl_Window* window, int x, int y, int w, int h) {
    Fl_Image_Surface surface(window->w(), window->h());
    surface.set_current();
    surface.draw(window);
    std::unique_ptr<Fl_RGB_Image> image(surface.image());
    // Without this, later drawing would go on into the surface instead of the display.
    Fl_Display_Device::display_device()->set_current();
    std::vector<unsigned char> pixels;
    const auto* data = reinterpret_cast<const unsigned char*>(image->data()[0]);
    // A line size of 0 means that rows follow each other without padding, so it is worked out from
    // width and depth.
    const int depth = image->d(), line = image->ld() ? image->ld() : image->w() * depth;
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            const unsigned char* p = data + row * line + column * depth;
            pixels.insert(pixels.end(), p, p + 3);
        }
    }
    return pixels;
}

bool RunUntil(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that holds already succeeds even with no
    // time left.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Fl::wait(0.02);
    }
    return true;
}

}  // namespace gui
