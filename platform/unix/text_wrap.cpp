// text_wrap.h in plain C++: a caption broken into lines at blanks.
#include "text_wrap.h"

namespace unixsys {

namespace {
// Appends to the lines already in the list, so maxLines caps the whole text, not this paragraph.
void WrapParagraph(const std::string& paragraph, int width, const std::function<int(const std::string&)>& measure,
                   std::size_t maxLines, std::vector<std::string>& lines) {
    std::string line;
    bool first = true;  // the line holds no word yet
    std::size_t at = 0;
    // The <= lets an empty paragraph pass once and yield one empty line; after the last word, at
    // is size + 1 and ends the loop.
    while (at <= paragraph.size() && lines.size() < maxLines) {
        std::size_t blank = paragraph.find(' ', at);
        if (blank == std::string::npos) blank = paragraph.size();
        std::string word = paragraph.substr(at, blank - at);
        std::string candidate = first ? word : line + " " + word;
        // The first word is taken unmeasured, so an overwide one still gets its line. With one
        // unit per character and width 5, "ab cd ef" gives "ab cd", then "ef".
        if (!first && measure(candidate) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        first = false;
        at = blank + 1;
    }
    // The last line is still pending here; it is dropped if the limit was reached.
    if (lines.size() < maxLines) lines.push_back(line);
}
}  // namespace

std::vector<std::string> WrapAtBlanks(const std::string& text, int width,
                                      const std::function<int(const std::string&)>& measure, std::size_t maxLines) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (lines.size() < maxLines) {
        std::size_t end = text.find('\n', at);
        std::string paragraph = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        WrapParagraph(paragraph, width, measure, maxLines, lines);
        // Text ending in a line break goes round once more, adding an empty line.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string VisiblePart(const std::string& line, int width) {
    // A negative width, cast directly, would become a huge count.
    const std::size_t characters = width > 0 ? static_cast<std::size_t>(width) : 0;
    std::size_t at = 0;
    for (std::size_t count = 0; at < line.size() && count < characters; ++count) {
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;  // continuation bytes
    }
    return line.substr(0, at);
}

}  // namespace unixsys
