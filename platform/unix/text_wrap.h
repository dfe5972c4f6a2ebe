// Breaking a caption into lines at blanks, as a Windows label does.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace unixsys {

// The lines of text within width: broken at blanks (the blank at a break is
// dropped) and at line breaks; a word wider than the width stands alone on
// its line. width(text) measures a piece of text. At most maxLines lines are
// made: the rest of a long text is not looked at.
std::vector<std::string> WrapAtBlanks(const std::string& text, int width,
                                      const std::function<int(const std::string&)>& measure,
                                      std::size_t maxLines = static_cast<std::size_t>(-1));

// The start of a line of UTF-8 text that can show in width pixels, whatever
// the font: no glyph is narrower than a pixel. Cut at a character boundary.
std::string VisiblePart(const std::string& line, int width);

}  // namespace unixsys
