// text_wrap.h in plain C++: a caption broken into lines at blanks.
#include "text_wrap.h"

#include <algorithm>
#include <cctype>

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

namespace {

bool PathLike(const std::string& word) { return word.find_first_of("\\/") != std::string::npos; }

// The end of the quoted span that a quote at `at` opens, or npos when it is
// no such span: it must close before the paragraph ends, with the same quote
// followed by a blank, the end or a punctuation mark. '\'' inside single
// quotes is the shell's quote, and the span goes on.
std::size_t QuoteEnd(const std::string& text, std::size_t at) {
    const char quote = text[at];
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] != quote) continue;
        if (quote == '\'' && text.compare(i, 4, "'\\''") == 0) {
            i += 3;
            continue;
        }
        const char next = i + 1 < text.size() ? text[i + 1] : ' ';
        if (next == ' ' || std::string(".,;:)!?").find(next) != std::string::npos) return i;
    }
    return std::string::npos;
}

// The pieces of a paragraph that are never broken, in order; the blanks
// between them are where it may break.
std::vector<std::string> Pieces(const std::string& paragraph) {
    if (paragraph.compare(0, 2, "  ") == 0) return {paragraph};
    std::vector<std::string> words;
    std::size_t quoteEnd = std::string::npos;
    std::string word;
    bool insideQuote = false;
    for (std::size_t i = 0; i <= paragraph.size(); ++i) {
        const char c = i < paragraph.size() ? paragraph[i] : ' ';
        if (insideQuote && i > quoteEnd) insideQuote = false;
        if (!insideQuote && (c == '\'' || c == '"') && (word.empty() || word.back() == '=')) {
            quoteEnd = QuoteEnd(paragraph, i);
            insideQuote = quoteEnd != std::string::npos;
        }
        if (c == ' ' && i < paragraph.size() && insideQuote) {
            word += c;
        } else if (c == ' ') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // A path goes on over a blank to a word that holds a slash or a
    // backslash too, or to one that begins with a capital or a digit, as a
    // folder's last name does (c:\games\Unreal Tournament 2003); a word that
    // ends in a punctuation mark ends it.
    std::vector<std::string> pieces;
    bool inPath = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::string& before = i > 0 ? words[i - 1] : word;
        const bool ended = before.empty() || std::string(".,;:!?)").find(before.back()) != std::string::npos;
        const bool named = !word.empty() && (std::isupper(static_cast<unsigned char>(word[0])) ||
                                             std::isdigit(static_cast<unsigned char>(word[0])));
        if (i > 0 && inPath && !ended && (PathLike(word) || named)) {
            pieces.back() += " " + word;
        } else {
            pieces.push_back(word);
            inPath = PathLike(word);
        }
    }
    return pieces;
}

std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = text.find('\n', at);
        std::string paragraph = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        paragraphs.push_back(paragraph);
        if (end == std::string::npos) return paragraphs;
        at = end + 1;
    }
}

}  // namespace

std::vector<std::string> WrapMessage(const std::string& text, int width, int maxWidth,
                                     const std::function<int(const std::string&)>& measure, int& used) {
    std::vector<std::vector<std::string>> paragraphs;
    int wanted = width;
    for (const std::string& paragraph : Paragraphs(text)) {
        paragraphs.push_back(Pieces(paragraph));
        for (const std::string& piece : paragraphs.back()) wanted = std::max(wanted, measure(piece));
    }
    const int lineWidth = std::min(wanted, std::max(width, maxWidth));
    std::vector<std::string> lines;
    for (const std::vector<std::string>& pieces : paragraphs) {
        std::string line;
        bool first = true;
        for (const std::string& piece : pieces) {
            if (measure(piece) > lineWidth) {
                // Wider than the screen: broken at its own blanks after all.
                if (!first) lines.push_back(line);
                std::vector<std::string> parts = WrapAtBlanks(piece, lineWidth, measure);
                line = parts.back();
                parts.pop_back();
                lines.insert(lines.end(), parts.begin(), parts.end());
                first = false;
                continue;
            }
            const std::string candidate = first ? piece : line + " " + piece;
            if (!first && measure(candidate) > lineWidth) {
                lines.push_back(line);
                line = piece;
            } else {
                line = candidate;
            }
            first = false;
        }
        lines.push_back(line);
    }
    used = 0;
    for (const std::string& line : lines) used = std::max(used, measure(line));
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
