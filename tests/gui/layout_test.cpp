// Every control at its twips place (15 twips to a pixel, inside its frame),
// the windows' client sizes and captions, the picture under transparent labels.
#include <gtest/gtest.h>
// After GoogleTest: X11 defines None, a name that GoogleTest uses.
#include <FL/Fl_Group.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "assets.h"
#include "gui_support.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "unix.h"

namespace {

struct Place {
    const char* control;
    const char* container;  // nullptr: the window
    int x, y, w, h;         // pixels inside the window
};

// From the window tables: left, top, width and height in twips / 15, frames'
// children offset by their frame.
const Place form1Places[] = {
    {"Frame1", nullptr, 0, 8, 305, 49},       {"pathut", "Frame1", 8, 24, 249, 25},
    {"pathutgo", "Frame1", 272, 24, 25, 25},  {"Frame2", nullptr, 0, 80, 305, 49},
    {"pathut2k3", "Frame2", 8, 96, 249, 25},  {"pathut2k3go", "Frame2", 272, 96, 25, 25},
    {"statunreal", nullptr, 8, 136, 297, 17}, {"statut2k3", nullptr, 8, 160, 297, 17},
    {"info", nullptr, 8, 192, 81, 25},        {"make", nullptr, 216, 192, 81, 25},
};

const Place form2Places[] = {
    {"Label1", nullptr, 8, 8, 297, 129},
    {"Label2", nullptr, 8, 256, 169, 17},
    {"Label3", nullptr, 256, 256, 49, 17},
};

// The form must have been shown, since Control finds widgets through the peer of a loaded form. A
// missing control ends this function but not the calling test, and the places after it are not
// checked.
void ExpectPlaces(sys::Form& form, const Place* begin, const Place* end) {
    Fl_Window* window = gui::WindowOf(form);
    for (const Place* place = begin; place != end; ++place) {
        // Names the control in every failure message of this round.
        SCOPED_TRACE(place->control);
        Fl_Widget* widget = gui::Control(form, place->control);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->x(), place->x);
        EXPECT_EQ(widget->y(), place->y);
        EXPECT_EQ(widget->w(), place->w);
        EXPECT_EQ(widget->h(), place->h);
        // Checked apart from the position, because FLTK keeps coordinates relative to the window:
        // a control put straight into the window would have the same x and y as one inside the
        // frame.
        Fl_Group* parent = widget->parent();
        if (place->container) {
            EXPECT_EQ(parent, gui::Control(form, place->container));
        } else {
            EXPECT_EQ(parent, window);
        }
    }
}

TEST(Layout, MainWindowControlsStandAtTheirTwipsPlaces) {
    Form1 form;
    form.Show();
    Fl_Window* window = gui::WindowOf(form);
    // At 15 twips to a pixel, 312 by 223 is 4680 by 3345 twips.
    EXPECT_EQ(window->w(), 312);
    EXPECT_EQ(window->h(), 223);
    EXPECT_STREQ(window->label(), "Velqor");
    ExpectPlaces(form, std::begin(form1Places), std::end(form1Places));
}

TEST(Layout, InformationWindowLabelsStandAtTheirTwipsPlaces) {
    Form2 form;
    form.Show();
    Fl_Window* window = gui::WindowOf(form);
    EXPECT_EQ(window->w(), 312);
    EXPECT_EQ(window->h(), 278);
    EXPECT_STREQ(window->label(), "Information");
    ExpectPlaces(form, std::begin(form2Places), std::end(form2Places));
}

TEST(Layout, ControlsBuiltInCreationOrderInsideTheirContainers) {
    Form1 form;
    form.Show();
    Fl_Window* window = gui::WindowOf(form);
    // The order matters beyond bookkeeping: FLTK draws a group's children from first to last and
    // moves the keyboard focus along the same list.
    const char* windowChildren[] = {"info", "make", "Frame2", "Frame1", "statut2k3", "statunreal"};
    // Stops the test on a wrong count, as child() does not check its index. The controls inside
    // the two frames are not counted here; they are children of their frame.
    ASSERT_EQ(window->children(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(window->child(i), gui::Control(form, windowChildren[i])) << i;
    auto* frame2 = static_cast<Fl_Group*>(gui::Control(form, "Frame2"));
    ASSERT_EQ(frame2->children(), 2);
    EXPECT_EQ(frame2->child(0), gui::Control(form, "pathut2k3go"));
    EXPECT_EQ(frame2->child(1), gui::Control(form, "pathut2k3"));
}

// One pixel of a shown window as it paints it.
void PixelAt(Fl_Window* window, int x, int y, unsigned char rgb[3]) {
    const std::vector<unsigned char> pixel = gui::Drawn(window, x, y, 1, 1);
    for (int c = 0; c < 3; ++c) rgb[c] = pixel[c];
}

TEST(Layout, PictureShowsThroughTransparentLabelsFromTheTopLeftCorner) {
    Form2 form;
    form.Show();
    Fl_Window* window = gui::WindowOf(form);
    // The image lookup and the drawing below start from a window that is on the display with its
    // pending redraws done.
    window->wait_for_expose();
    Fl::flush();
    auto* picture = static_cast<Fl_RGB_Image*>(unixsys::PictureImage(sys::Asset::Background));
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->d(), 3);
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(picture->data()[0]);
    // A point outside every label, and the bottom-right corner inside Label3
    // where its text does not reach.
    const int points[][2] = {{200, 200}, {304, 272}, {175, 272}};
    // The first point lies below Label1, which ends at y 137, and above the other labels, which
    // start at 256. The second is the last pixel of Label3: 256 + 49 - 1 = 304 and 256 + 17 - 1 =
    // 272. The third is in the bottom row of Label2, one pixel short of its right edge.
    for (const auto& point : points) {
        unsigned char shown[3];
        PixelAt(window, point[0], point[1], shown);
        // The picture starts at the window's corner and is not scaled, so a window point is also
        // the picture point. With a width of 317, (200, 200) starts at byte 3 * (200 * 317 + 200)
        // = 190800.
        const unsigned char* expected = pixels + 3 * (point[1] * picture->w() + point[0]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(shown[c], expected[c], 8) << point[0] << "," << point[1] << " channel " << c;
        }
    }
}

TEST(Layout, BothWindowsCarryTheProgramIcon) {
    const Fl_RGB_Image* icon = unixsys::IconImage();
    ASSERT_NE(icon, nullptr);
    Form1 main;
    main.Show();
    Form2 information;
    information.Show();
    // The casts give both pointers the base type, without which the list would have no single
    // element type.
    for (sys::Form* form : {static_cast<sys::Form*>(&main), static_cast<sys::Form*>(&information)}) {
        Fl_Window* window = gui::WindowOf(*form);
        Atom property = XInternAtom(fl_display, "_NET_WM_ICON", False);
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The limit of 4096 counts 32-bit units, more than the 2 + 32 * 32 = 1026 that one icon
        // needs. A window without the property leaves data null, which the assertion below catches
        // before anything is read.
        XGetWindowProperty(fl_display, fl_xid(window), property, 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        ASSERT_NE(data, nullptr) << window->label();
        // Xlib hands out 32-bit property items as an array of long, even where long has 64 bits.
        // The first two are the icon's width and height, and its pixels follow.
        auto* values = reinterpret_cast<unsigned long*>(data);
        EXPECT_GE(count, 2u + 32 * 32);
        EXPECT_EQ(values[0], 32u);
        EXPECT_EQ(values[1], 32u);
        XFree(data);
    }
}

}  // namespace
