/*
 * Converts between lists of registry keys and the UTF-16LE bytes of a registry file. Format builds
 * the whole text in one string, choosing quoted text or hex bytes for each value, and encodes it
 * at the end. Parse works in two passes: the first splits the bytes into lines and refuses control
 * characters, the second walks those lines and hands each value, joined from its continuation
 * lines, to ReadValue, which stores it under the latest key. Both directions share the header and
 * the refused characters, so a text that Format writes in quotes is one that Parse takes back.
 */
#include "registry/reg_file.h"

namespace regfile {

namespace {

constexpr char16_t header[] = u"Windows Registry Editor Version 5.00";
constexpr std::uint32_t regSz = 1;
// The registry editor keeps its lines below 80 characters; it reads longer
// ones too, but a file that a player opens in an editor reads better so.
constexpr std::size_t lineWidth = 80;

// Puts a backslash before each backslash and quote, which ReadQuoted takes off again: C:\a becomes
// "C:\\a".
std::u16string Quoted(std::u16string_view text) {
    std::u16string out = u"\"";
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"') out += u'\\';
        out += c;
    }
    return out + u'"';
}

std::u16string Hex(unsigned value, int digits) {
    static constexpr char16_t digitsOf[] = u"0123456789abcdef";
    std::u16string out(static_cast<std::size_t>(digits), u'0');
    // Fills from the right, so short numbers keep their leading zeros (10 in two digits is 0a) and
    // digits beyond the requested count are dropped.
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = digitsOf[value & 15];
    return out;
}

std::u16string TypeHex(std::uint32_t type) {
    std::u16string digits = Hex(type, 8);
    const std::size_t first = digits.find_first_not_of(u'0');
    // Type 2 goes from 00000002 to 2; type 0 has no digit left after stripping and needs its own
    // "0".
    return first == std::u16string::npos ? u"0" : digits.substr(first);
}

// What no line of a registry file holds: NUL and the other control
// characters but the tab, and the line and paragraph separators, which some
// readers take for a line's end. A file that holds one may read one way here
// and another way in the registry editor.
bool IsRefused(char16_t c) {
    // Tab, CR and LF pass here: Parse has already taken the last two as line ends, and PlainText
    // rejects them itself.
    return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || (c >= 0x7f && c <= 0x9f) || c == 0x2028 ||
           c == 0x2029;
}

// The text a REG_SZ holds when a quoted text gives back exactly its bytes:
// none of the characters that the reader refuses or takes for a line's end.
bool PlainText(const std::vector<unsigned char>& data, std::u16string& text) {
    // Two bytes are the least that can hold the closing NUL, and an odd count cannot be whole
    // UTF-16 units.
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    text.clear();
    // Stops before the last pair, which must be the closing NUL. A NUL met inside the loop is
    // refused, so 41 00 00 00 gives "A" but 41 00 00 00 00 00 goes to hex.
    for (std::size_t i = 0; i + 2 < data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (IsRefused(c) || c == u'\r' || c == u'\n') return false;
        text += c;
    }
    return data[data.size() - 2] == 0 && data[data.size() - 1] == 0;
}

// hex(N):aa,bb,... continued with a closing backslash as the editor does.
void AppendHex(std::u16string& out, std::size_t lineStart, std::uint32_t type,
               const std::vector<unsigned char>& data) {
    out += u"hex(" + TypeHex(type) + u"):";
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::u16string piece = Hex(data[i], 2);
        if (i + 1 < data.size()) piece += u',';
        // The extra 1 keeps room for the backslash, so a line of bytes ends at 79 characters at
        // most unless the value's name and type already take more.
        if (out.size() - lineStart + piece.size() + 1 >= lineWidth) {
            out += u"\\\r\n  ";
            // Moved back by two so that the indent counts towards the new line's width.
            lineStart = out.size() - 2;
        }
        out += piece;
    }
}

std::string Utf16Le(std::u16string_view text) {
    // The byte-order mark comes first; Parse turns away a file without it.
    std::string bytes = "\xff\xfe";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xff);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// --- Reading -------------------------------------------------------------

struct Reader {
    std::vector<std::u16string> lines;
    std::size_t next = 0;
    std::u16string error;

    // Takes an index counted from 0 and reports it counted from 1. It returns false so that a
    // caller can record the error and leave in one statement.
    bool Fail(std::size_t line, const std::u16string& what) {
        error = u"line " + Number(line + 1) + u": " + what;
        return false;
    }
    static std::u16string Number(std::size_t n) {
        std::u16string digits;
        // The loop body runs before the test, so 0 still gives one digit.
        do digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10)); while ((n /= 10) != 0);
        return digits;
    }
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimEnd(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::u16string_view TrimStart(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A quoted text from `at`; `at` ends past the closing quote.
bool ReadQuoted(std::u16string_view line, std::size_t& at, std::u16string& text) {
    if (at >= line.size() || line[at] != u'"') return false;
    text.clear();
    for (++at; at < line.size(); ++at) {
        const char16_t c = line[at];
        if (c == u'"') {
            ++at;
            return true;
        }
        // A backslash escapes only a backslash or a quote; before any other character it stays in
        // the text, so a\b is read as it stands.
        if (c == u'\\' && at + 1 < line.size() && (line[at + 1] == u'\\' || line[at + 1] == u'"')) ++at;
        text += line[at];
    }
    // The line ended before a closing quote.
    return false;
}

bool ReadHexBytes(std::u16string_view list, std::vector<unsigned char>& data) {
    data.clear();
    list = TrimEnd(TrimStart(list));
    // An empty list is valid and means a value with no bytes.
    if (list.empty()) return true;
    for (;;) {
        list = TrimStart(list);
        // Each round needs two digits, so a comma with nothing after it fails: "01," is refused,
        // "01, 02" is read as two bytes.
        if (list.size() < 2 || HexDigit(list[0]) < 0 || HexDigit(list[1]) < 0) return false;
        data.push_back(static_cast<unsigned char>(HexDigit(list[0]) << 4 | HexDigit(list[1])));
        list = TrimStart(list.substr(2));
        if (list.empty()) return true;
        if (list[0] != u',') return false;
        list.remove_prefix(1);
    }
}

// A value line whose data is hex bytes (hex: or hex(N):), the only kind
// that goes on over the next line after a closing backslash. The name is
// passed over first: a quoted name or text may hold "=hex" itself.
bool IsHexValue(std::u16string_view line) {
    std::size_t at = 0;
    std::u16string name;
    if (!line.empty() && line[0] == u'@') {
        at = 1;
    } else if (!ReadQuoted(line, at, name)) {
        return false;
    }
    if (at >= line.size() || line[at] != u'=') return false;
    const std::u16string_view rest = line.substr(at + 1);
    return rest.substr(0, 4) == u"hex:" || rest.substr(0, 4) == u"hex(";
}

bool ReadValue(Reader& reader, std::size_t lineIndex, std::u16string_view line, Value& value) {
    std::size_t at = 0;
    // Reads the first character without a length test, so the line must not be empty; Parse passes
    // over blank lines before it gets here.
    if (line[0] == u'@') {
        at = 1;
    } else if (!ReadQuoted(line, at, value.name)) {
        return reader.Fail(lineIndex, u"a value name must be @ or a quoted text");
    }
    if (at >= line.size() || line[at] != u'=') return reader.Fail(lineIndex, u"\"=\" expected after the value name");
    std::u16string_view rest = line.substr(at + 1);
    // A deletion carries no data: type and bytes keep their defaults.
    if (TrimEnd(rest) == u"-") {
        value.remove = true;
        return true;
    }
    if (!rest.empty() && rest[0] == u'"') {
        std::size_t end = 0;
        std::u16string text;
        // After the closing quote only blanks may follow, so a stray unescaped quote inside the
        // text is reported instead of cutting the value short.
        if (!ReadQuoted(rest, end, text) || !TrimEnd(rest.substr(end)).empty()) {
            return reader.Fail(lineIndex, u"the quoted text does not end at the line's end");
        }
        value.type = regSz;
        value.data = TextData(text);
        return true;
    }
    if (rest.substr(0, 6) == u"dword:") {
        const std::u16string_view digits = TrimEnd(rest.substr(6));
        std::uint32_t number = 0;
        // Exactly eight digits fill the 32 bits, so the shifting below can neither overflow nor
        // leave a number in doubt.
        if (digits.size() != 8) return reader.Fail(lineIndex, u"a dword needs eight hex digits");
        for (char16_t c : digits) {
            if (HexDigit(c) < 0) return reader.Fail(lineIndex, u"a dword needs eight hex digits");
            number = number << 4 | static_cast<std::uint32_t>(HexDigit(c));
        }
        value.type = 4;
        // Stored low byte first, as the registry keeps it: dword:00000102 becomes 02 01 00 00.
        value.data = {static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
                      static_cast<unsigned char>(number >> 16), static_cast<unsigned char>(number >> 24)};
        return true;
    }
    std::u16string_view list;
    if (rest.substr(0, 4) == u"hex:") {
        // Plain hex: gives the same type as hex(3): would.
        value.type = 3;
        list = rest.substr(4);
    } else if (rest.substr(0, 4) == u"hex(") {
        const std::size_t close = rest.find(u"):");
        // The digits begin at index 4, so a close at 4 means there are none and one beyond 12
        // means more than eight, which would not fit 32 bits. For hex(7): the close is at 5.
        if (close == std::u16string_view::npos || close == 4 || close > 12) {
            return reader.Fail(lineIndex, u"hex( needs a type in hex digits and \"):\"");
        }
        std::uint32_t type = 0;
        for (char16_t c : rest.substr(4, close - 4)) {
            if (HexDigit(c) < 0) return reader.Fail(lineIndex, u"hex( needs a type in hex digits and \"):\"");
            type = type << 4 | static_cast<std::uint32_t>(HexDigit(c));
        }
        value.type = type;
        list = rest.substr(close + 2);
    } else {
        return reader.Fail(lineIndex, u"a value must be a quoted text, hex:, hex(N):, dword: or -");
    }
    if (!ReadHexBytes(list, value.data)) return reader.Fail(lineIndex, u"hex bytes must be two digits each, split by commas");
    return true;
}

}  // namespace

// Writes each UTF-16 unit low byte first and then the two zero bytes of the closing NUL: "ab"
// becomes 61 00 62 00 00 00.
std::vector<unsigned char> TextData(std::u16string_view text) {
    std::vector<unsigned char> data;
    data.reserve(text.size() * 2 + 2);
    for (char16_t c : text) {
        data.push_back(static_cast<unsigned char>(c & 0xff));
        data.push_back(static_cast<unsigned char>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

std::string Format(const std::vector<Key>& keys) {
    std::u16string out = header;
    out += u"\r\n";
    for (const Key& key : keys) {
        // The leading line break puts an empty line before each key.
        out += key.remove ? u"\r\n[-" : u"\r\n[";
        out += key.path + u"]\r\n";
        for (const Value& value : key.values) {
            // Taken before the name is written, so that AppendHex counts the name in the width of
            // the first line.
            const std::size_t lineStart = out.size();
            out += value.name.empty() ? u"@" : Quoted(value.name);
            out += u'=';
            std::u16string text;
            if (value.remove) {
                out += u'-';
            } else if (value.type == regSz && PlainText(value.data, text)) {
                out += Quoted(text);
            } else {
                // Numbers come here too: a value of type 4 is written as hex(4): and its bytes,
                // not as dword:.
                AppendHex(out, lineStart, value.type, value.data);
            }
            out += u"\r\n";
        }
    }
    out += u"\r\n";
    return Utf16Le(out);
}

bool Parse(std::string_view bytes, std::vector<Key>& keys, std::u16string& error) {
    // Emptied at once, but filled as the lines are read: after a failure further down, keys still
    // holds what was read before the bad line.
    keys.clear();
    // The casts matter where char is signed: 0xff would otherwise compare as -1 and never match.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xff || static_cast<unsigned char>(bytes[1]) != 0xfe) {
        error = u"not a registry file in UTF-16 (no byte-order mark FF FE)";
        return false;
    }
    // An even count also keeps the second byte of each pair in the loop below within the input.
    if (bytes.size() % 2 != 0) {
        error = u"an odd number of bytes: the file is cut short";
        return false;
    }
    Reader reader;
    std::u16string line;
    // Lines end at CR LF, LF or a lone CR, as the registry editor reads them.
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == u'\r' || c == u'\n') {
            reader.lines.push_back(std::move(line));
            // A string that has been moved from has no promised content, so it is emptied before
            // it collects the next line.
            line.clear();
            // Passes over the LF of a CR LF pair, which would otherwise count as an empty line and
            // shift all later line numbers.
            if (c == u'\r' && i + 3 < bytes.size() && bytes[i + 2] == '\n' && bytes[i + 3] == '\0') i += 2;
        } else if (IsRefused(c)) {
            std::u16string code = Hex(c, 4);
            for (char16_t& digit : code) {
                // Hex gives lower case, while the U+ notation uses capitals: U+001F.
                if (digit >= u'a') digit = static_cast<char16_t>(digit - u'a' + u'A');
            }
            // The number of finished lines is also the index of the line being collected.
            reader.Fail(reader.lines.size(), u"it holds the control character U+" + code +
                                                 u", which no line of a registry file holds");
            error = reader.error;
            return false;
        } else {
            line += c;
        }
    }
    // The last line may lack a line end.
    if (!line.empty()) reader.lines.push_back(std::move(line));

    auto fail = [&](std::size_t lineIndex, const std::u16string& what) {
        reader.Fail(lineIndex, what);
        error = reader.error;
        return false;
    };
    bool headerSeen = false;
    Key* key = nullptr;
    for (std::size_t i = 0; i < reader.lines.size(); ++i) {
        std::u16string_view text = TrimStart(reader.lines[i]);
        // Blank lines and comments are passed over even before the header, so the header need only
        // be the first line with content.
        if (TrimEnd(text).empty() || text[0] == u';') continue;
        if (!headerSeen) {
            if (TrimEnd(text) != header) return fail(i, u"the first line must be \"Windows Registry Editor Version 5.00\"");
            headerSeen = true;
            continue;
        }
        if (text[0] == u'[') {
            text = TrimEnd(text);
            // The length test also keeps the subtraction below from wrapping.
            if (text.back() != u']' || text.size() < 3) return fail(i, u"a key line must end in \"]\"");
            Key next;
            next.remove = text[1] == u'-';
            // Cuts off the brackets and the minus sign: [-A\B] has six characters, and three from
            // index 2 give A\B. The path is taken literally, with no escapes undone.
            next.path = std::u16string(text.substr(next.remove ? 2 : 1, text.size() - (next.remove ? 3 : 2)));
            next.line = i + 1;
            keys.push_back(std::move(next));
            // Fetched anew after each push_back, because a growing vector may move its elements
            // and leave the old pointer dangling.
            key = &keys.back();
            continue;
        }
        // A hex list may go on over lines that end in a backslash.
        // Joined in place: each piece is copied once, however long the value.
        const std::size_t firstLine = i + 1;
        std::u16string joined(text);
        // Decided once, on the first line: in any other kind of value a backslash at the end is no
        // continuation.
        const bool hex = IsHexValue(text);
        for (;;) {
            while (!joined.empty() && IsBlank(joined.back())) joined.pop_back();
            // On the file's last line the backslash stays in place, and the hex reading then
            // rejects the value.
            if (!hex || joined.empty() || joined.back() != u'\\' || i + 1 >= reader.lines.size()) break;
            joined.pop_back();
            joined += TrimStart(reader.lines[++i]);
        }
        if (key == nullptr) return fail(i, u"a value before the first key");
        Value value;
        value.line = firstLine;
        if (!ReadValue(reader, i, joined, value)) {
            error = reader.error;
            return false;
        }
        key->values.push_back(std::move(value));
    }
    // Reached when the file holds nothing but blank lines and comments, or no lines at all.
    if (!headerSeen) {
        error = u"the file is empty: no \"Windows Registry Editor Version 5.00\" line";
        return false;
    }
    return true;
}

}  // namespace regfile
