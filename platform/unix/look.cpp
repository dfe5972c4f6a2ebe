// look.h on FLTK and fontconfig: classic Windows colours and the Tahoma look-alike.
#include "look.h"

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>

namespace unixsys {

namespace {
// Classic Windows system colours (0x00BBGGRR), by index.
constexpr std::uint32_t systemColors[] = {
    0xC8D0D4,  // 0 scroll bar
    0xA56E3A,  // 1 desktop
    0x6A240A,  // 2 active caption
    0x808080,  // 3 inactive caption
    0xC8D0D4,  // 4 menu
    0xFFFFFF,  // 5 window
    0x000000,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0xFFFFFF,  // 9 caption text
    0xC8D0D4,  // 10 active border
    0xC8D0D4,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x6A240A,  // 13 highlight
    0xFFFFFF,  // 14 highlighted text
    0xC8D0D4,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC8D0D4,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x404040,  // 21 3D dark shadow
    0xC8D0D4,  // 22 3D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
};

}  // namespace

void ApplyLook() {
    // fontconfig does not scan Wine's font folder; the Tahoma clone lives there.
    FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>("/usr/share/wine/fonts"));
    Fl::set_font(FL_HELVETICA, " Tahoma");
    Fl::set_font(FL_HELVETICA_BOLD, "BTahoma");
    Fl::scheme("none");
    Fl::background(212, 208, 200);
    Fl::background2(255, 255, 255);
    Fl::foreground(0, 0, 0);
}

Fl_Color ColorOf(std::uint32_t color, Fl_Color fallback) {
    if (color == sys::colorDefault) return fallback;
    std::uint32_t bgr = color & 0x00FFFFFFu;
    if (color & 0x80000000u) {
        std::uint32_t index = color & 0xFFu;
        bgr = index < sizeof systemColors / sizeof systemColors[0] ? systemColors[index] : 0xC8D0D4;
    }
    return fl_rgb_color(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

Fl_Font FontOf(const sys::Font& font) { return font.weight >= 600 ? FL_HELVETICA_BOLD : FL_HELVETICA; }

int FontSize(const sys::Font& font) { return font.face ? PixelSize(font.points) : textSize; }

}  // namespace unixsys
