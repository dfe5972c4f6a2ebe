// Breaking a caption into lines at blanks, as a Windows label does.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace unixsys {

// The lines of text within width: broken at blanks (the blank at a break is
// dropped) and at line breaks; a word wider than the width stands alone on
// its line. width(text) measures a piece of text.
std::vector<std::string> WrapAtBlanks(const std::string& text, int width,
                                      const std::function<int(const std::string&)>& measure);

}  // namespace unixsys
