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

// The lines of a message box's text, broken as WrapAtBlanks breaks them but
// never inside a path or a command: a line set in by two blanks (a command on
// a line of its own) is not broken, nor is a blank inside quotes ('...' or
// "..." opened at the start of a word or after "=") or inside a path: after a
// word with a slash or a backslash, up to a word that holds neither and
// begins with neither a capital nor a digit, or after a word that ends in a
// punctuation mark (c:\My Games\UT2003, c:\games\Unreal Tournament). The lines are
// width wide, or as wide as the widest such piece up to maxWidth; a piece
// wider than that is broken at its blanks all the same. `used` gets the width
// of the widest line.
std::vector<std::string> WrapMessage(const std::string& text, int width, int maxWidth,
                                     const std::function<int(const std::string&)>& measure, int& used);

// The start of a line of UTF-8 text that can show in width pixels, whatever
// the font: no glyph is narrower than a pixel. Cut at a character boundary.
std::string VisiblePart(const std::string& line, int width);

}  // namespace unixsys
