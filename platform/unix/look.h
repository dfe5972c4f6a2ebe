// The classic small-Windows-utility look of the stand-in's windows: face
// colour, fonts, and the colours and fonts that window layouts name.
#pragma once

#include <FL/Enumerations.H>
#include <cstdint>

#include "platform.h"

namespace unixsys {

// The face colour and the Tahoma-like fonts; called once the display is open.
void ApplyLook();

// 0x00BBGGRR, or 0x80000000 + a system colour index; colorDefault gives fallback.
Fl_Color ColorOf(std::uint32_t color, Fl_Color fallback);

// Points to pixels at 96 dots per inch.
constexpr int PixelSize(double points) { return static_cast<int>(points * 96.0 / 72.0 + 0.5); }

// The windows' text, wherever a layout names no font: Tahoma at the default size.
inline constexpr int textSize = PixelSize(sys::defaultFontPoints);

// A named font keeps its size and weight and is drawn with the same face.
Fl_Font FontOf(const sys::Font& font);
int FontSize(const sys::Font& font);

// Places and sizes in twips to pixels.
inline int Pixels(int twips) { return (twips + 7) / 15; }

}  // namespace unixsys
