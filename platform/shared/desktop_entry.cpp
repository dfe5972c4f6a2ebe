// The desktop entry and mimeapps.list texts, written once for both platforms.
#include "shared/desktop_entry.h"

namespace desktop {

namespace {

// The result is a view into the caller's text, so that text must outlive it. The carriage return
// counts as a blank, so a line from a CRLF file compares equal to its LF form once the line feed
// is cut off.
std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Changes ASCII letters only, whatever the locale; bytes of UTF-8 letters pass through as they
// are.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Desktop files are UTF-8; a Unix path need not be.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4
        // is 14, so three. A stray continuation byte such as 0x80 fits no case and gives 0.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // This bounds check has to come before the inner loop, which reads text[i + k]. A lone
        // 0xC3 at the end gives i + 2 > size and is refused.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as negative,
// and so as control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A path for a note: a control character as \xNN, so that the message shows
// where it is.
std::string Shown(std::string_view path) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    for (char c : path) {
        if (IsControl(c)) {
            const unsigned char byte = static_cast<unsigned char>(c);
            // The high half of the byte comes first: 0x1B gives digits[1] and digits[11], so \x1b.
            shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::vector<std::string> SplitIds(std::string_view value) {
    std::vector<std::string> ids;
    // The <= lets the piece after the last semicolon be looked at too; the step to end + 1 then
    // passes size() and ends the loop. "a;b;" gives a, b and an empty piece, which is dropped.
    for (std::size_t from = 0; from <= value.size();) {
        std::size_t end = value.find(';', from);
        if (end == std::string_view::npos) end = value.size();
        std::string_view id = Trim(value.substr(from, end - from));
        if (!id.empty()) ids.emplace_back(id);
        from = end + 1;
    }
    return ids;
}

}  // namespace

// The reason is appended as it comes, so callers that word it themselves bring their own full
// stop.
std::string FailureText(std::string_view scheme, const std::string& why) {
    return "Could not register " + std::string(scheme) + " links with the Linux desktop: " + why;
}

std::string ExecArgument(std::string_view argument) {
    const std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    // The escapes go in before it is known whether quotes are needed. That works because the four
    // characters that get a backslash are all in the reserved list, so a backslash is added only
    // where quotes follow. The percent sign is not reserved: "50%" becomes 50%% without quotes,
    // while "a$b" becomes "a\$b" in quotes.
    for (char c : argument) {
        if (c == '%') out += '%';
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    // The test looks at the argument as given, not at the escaped copy. An empty argument is
    // quoted as well, since "" is the one way to keep it as an argument of its own.
    if (!argument.empty() && argument.find_first_of(reserved) == std::string_view::npos) return out;
    return '"' + out + '"';
}

std::string ExecPathProblem(std::string_view path) {
    if (!IsUtf8(path)) return "is not UTF-8 text";
    // IsUtf8 accepts control characters, which are valid single bytes, so they need this separate
    // look.
    for (char c : path) {
        if (IsControl(c)) return "holds a control character, which a desktop entry's Exec cannot carry";
    }
    if (path.find('%') != std::string_view::npos) {
        return "holds a percent sign, which not every reader of a desktop entry's Exec passes on as it is";
    }
    return {};
}

std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is
        // written, and a new quote is opened: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

namespace {

// What AsUri writes as %XX, by byte.
bool OutsideUri(unsigned char byte) {
    // The percent sign is not in this set, so a link that already holds %20 keeps it and does not
    // end up with %2520. The awk program in WineLauncherText tests for the same bytes by number; a
    // change here has to be made there too.
    return byte <= 0x20 || byte >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(byte)) !=
                                                std::string_view::npos;
}

}  // namespace

std::string AsUri(std::string_view link) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri;
    uri.reserve(link.size());
    for (char c : link) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // The braces build a string of three characters: a blank, 0x20, becomes '%', digits[2] and
        // digits[0], so %20.
        if (OutsideUri(byte)) uri += std::string{'%', digits[byte >> 4], digits[byte & 15]};
        else uri += c;
    }
    return uri;
}

std::string WineLauncherText(std::string_view scheme, std::string_view prefix, std::string_view loader,
                             std::string_view program) {
    const std::string name(scheme);
    // Prefix, loader and program go through ShellQuoted, so blanks, quotes and dollar signs in
    // them reach the shell as plain text. The link goes to awk through the environment because awk
    // would expand backslashes in a -v assignment, and LC_ALL=C makes awk work on single bytes,
    // not on letters. The code table is needed because awk has no function that gives a
    // character's number. With the final exec the loader takes the shell's place, so its exit
    // status is the launcher's.
    return "#!/bin/sh\n"
           "# Written by Velqor: hands " + name + ":// links clicked on the Linux desktop to the\n"
           "# program that the patch registered for them in this Wine prefix, started\n"
           "# directly by the Wine loader, so that no shell of Wine's expands anything in\n"
           "# the link. Written anew by every patch.\n"
           "[ $# -eq 1 ] || { echo \"usage: $0 LINK\" >&2; exit 2; }\n"
           "# The link as it was clicked: a desktop may have decoded it on the way (KDE\n"
           "# hands %20 on as a blank). Each byte that no URI can hold goes back to %XX;\n"
           "# then the loader writes the link into the program's command line as it is.\n"
           "link=$(VELQOR_LINK=$1 LC_ALL=C awk 'BEGIN {\n"
           "    for (n = 1; n < 256; n++) code[sprintf(\"%c\", n)] = n\n"
           "    link = ENVIRON[\"VELQOR_LINK\"]\n"
           "    for (i = 1; i <= length(link); i++) {\n"
           "        c = substr(link, i, 1); n = code[c]\n"
           "        if (n <= 32 || n >= 127 || n == 34 || n == 60 || n == 62 || n == 92 || n == 94 || n == 96 ||\n"
           "            n == 123 || n == 124 || n == 125) printf \"%%%02X\", n\n"
           "        else printf \"%s\", c\n"
           "    }\n"
           "}') || { echo \"velqor: not opened: awk could not read the link\" >&2; exit 1; }\n"
           "WINEPREFIX=" + ShellQuoted(prefix) + "\n"
           "WINELOADER=" + ShellQuoted(loader) + "\n"
           "export WINEPREFIX WINELOADER\n"
           "exec \"$WINELOADER\" " + ShellQuoted(program) + " \"$link\"\n";
}

std::string ExecValue(const std::vector<std::string>& command) {
    std::string exec;
    // The blank after each argument keeps %u a separate, unquoted word at the end.
    for (const std::string& argument : command) exec += ExecArgument(argument) + ' ';
    exec += "%u";
    // String values escape the backslash and control characters; readers undo
    // this before they read the Exec quoting.
    std::string value;
    // This second layer works on the finished Exec text, so it doubles the backslashes that
    // ExecArgument added: the path /opt/a$b is first "/opt/a\$b" and then "/opt/a\\$b". A
    // backslash in the path itself ends up as four.
    for (char c : exec) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c;
        }
    }
    return value;
}

std::vector<std::string> ExecArguments(std::string_view value) {
    // The string escapes first, then the Exec quoting.
    std::string exec;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as a character.
        if (value[i] != '\\' || i + 1 == value.size()) {
            exec += value[i];
            continue;
        }
        const char c = value[++i];
        // An unknown escape gives the character after the backslash, which also turns a doubled
        // backslash into one.
        exec += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    std::vector<std::string> arguments;
    std::string argument;
    // inArgument is kept apart from the text because an argument may be empty: "" sets it without
    // adding a character, and the empty argument is still pushed.
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Inside quotes a blank is an ordinary character and a backslash takes the next character
        // literally. Outside them a backslash has no special meaning.
        if (quoted) {
            if (c == '"') quoted = false;
            else if (c == '\\' && i + 1 < exec.size()) argument += exec[++i];
            else argument += c;
        } else if (c == ' ') {
            // Several blanks in a row add no empty arguments, because inArgument is already false
            // at the second one.
            if (inArgument) arguments.push_back(argument);
            argument.clear();
            inArgument = false;
            continue;
        } else if (c == '"') {
            quoted = true;
        } else {
            argument += c;
        }
        inArgument = true;
    }
    if (inArgument) arguments.push_back(argument);
    // A doubled percent sign, quoted or not, is one.
    for (std::string& a : arguments) {
        // The search goes on behind the percent sign that stays, so that it is not paired again:
        // %%%% becomes %% and not a single %. This runs after the splitting, when quotes no longer
        // matter.
        for (std::size_t at = a.find("%%"); at != std::string::npos; at = a.find("%%", at + 1)) a.erase(at, 1);
    }
    return arguments;
}

// Register uses this as the file's name and WithOursFirst as the ID in the lists. The two must
// agree, or the desktop would look for an entry that is not there.
std::string EntryName(std::string_view scheme) { return "velqor-" + std::string(scheme) + ".desktop"; }

std::string EntryText(std::string_view scheme, const std::vector<std::string>& command) {
    const std::string name(scheme);
    // InstallOfEntry reads the group name and the Exec line back from an earlier entry, so a
    // change to their form must be made there as well. NoDisplay keeps the entry out of the menus
    // while it still handles links.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=" + name + " links (Velqor)\n"
           "Comment=Opens " + name + ":// links with the program that Velqor registered for them\n"
           "Exec=" + ExecValue(command) + "\n"
           "MimeType=x-scheme-handler/" + name + ";\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

namespace {

// The list of the scheme's key in the group with Velqor's entry first, the
// IDs it listed before after it; every other line byte for byte.
MimeApps WithOursFirst(std::string_view mimeapps, std::string_view group, std::string_view scheme) {
    // Keys are compared in lower case, so a line written as X-Scheme-Handler/Foo is found too; the
    // line that replaces it carries the lower-case key.
    const std::string key = "x-scheme-handler/" + Lower(scheme);
    const std::string ours = EntryName(scheme);

    // Lines that are added end as the file's first line does.
    const std::size_t firstEnd = mimeapps.find('\n');
    // An empty file, or one whose first line is just a line feed, has no carriage return to go by
    // and gets plain line feeds.
    const std::string newline = firstEnd != std::string_view::npos && firstEnd > 0 && mimeapps[firstEnd - 1] == '\r'
                                    ? "\r\n"
                                    : "\n";

    // The lines with their line ends, so that what is not touched is copied
    // byte for byte.
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < mimeapps.size();) {
        std::size_t end = mimeapps.find('\n', from);
        // One past the line feed, so that it stays part of the line. The last line may have none.
        // No line in the list is empty, which the calls to back() below depend on.
        end = end == std::string_view::npos ? mimeapps.size() : end + 1;
        lines.emplace_back(mimeapps.substr(from, end - from));
        from = end;
    }

    // The value lines.size() stands for "not found"; both the loop and the choice of where to
    // insert test for it.
    std::size_t header = lines.size();  // the first [Default Applications]
    std::vector<std::size_t> keyLines;
    std::vector<std::string> before;
    bool inDefaults = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Trim(std::string_view(lines[i]).substr(0, lines[i].find('\n')));
        if (!line.empty() && line[0] == '[') {
            // Any other header ends the group. If the group appears more than once, keys in each
            // of its parts are collected, but a new line goes under the first.
            inDefaults = line == group;
            if (inDefaults && header == lines.size()) header = i;
            continue;
        }
        std::size_t equals = line.find('=');
        if (!inDefaults || line.empty() || line[0] == '#' || equals == std::string_view::npos) continue;
        if (Lower(Trim(line.substr(0, equals))) != key) continue;
        keyLines.push_back(i);
        before = SplitIds(line.substr(equals + 1));  // a key given twice: the last one counts
    }

    MimeApps result;
    // With the scheme foo and an old list "a.desktop;velqor-foo.desktop;", the value becomes
    // "velqor-foo.desktop;a.desktop;" and a.desktop is reported as replaced. A second run finds
    // Velqor's entry in front, reports nothing and gives the same text, which lets Register leave
    // the file unwritten.
    std::string value = ours + ";";
    for (const std::string& id : before) {
        if (id != ours) value += id + ";";
    }
    if (!before.empty() && before.front() != ours) result.replaced = before.front();
    const std::string line = key + "=" + value;

    if (!keyLines.empty()) {
        // Repeated key lines all get the same value, so it does not matter which of them a reader
        // takes.
        for (std::size_t i : keyLines) {
            // Keeps what ends this very line, be it CRLF, LF or nothing at the end of the file.
            // The line holds at least an equals sign, so the search finds a character.
            std::size_t end = lines[i].find_last_not_of("\r\n") + 1;
            lines[i] = line + lines[i].substr(end);
        }
    } else if (header < lines.size()) {
        // The header may be the last line and lack a line end; without this the new key would run
        // on in the same line.
        if (lines[header].back() != '\n') lines[header] += newline;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header) + 1, line + newline);
    } else {
        // The new group goes to the end, after a blank line. An empty file gets no blank line and
        // starts with the group itself.
        if (!lines.empty() && lines.back().back() != '\n') lines.back() += newline;
        if (!lines.empty()) lines.emplace_back(newline);
        lines.push_back(std::string(group) + newline + line + newline);
    }
    for (const std::string& l : lines) result.text += l;
    return result;
}

}  // namespace

MimeApps WithDefault(std::string_view mimeapps, std::string_view scheme) {
    return WithOursFirst(mimeapps, "[Default Applications]", scheme);
}

std::string WithCacheEntry(std::string_view cache, std::string_view scheme) {
    // Of the result only the text is used here: the default that was replaced is the one
    // WithDefault finds in mimeapps.list.
    return WithOursFirst(cache, "[MIME Cache]", scheme).text;
}

Places PlacesFor(std::string_view home, std::string_view dataHome, std::string_view configHome) {
    // A relative XDG folder is invalid and ignored, as the base directory rules say.
    const bool hasHome = !home.empty() && home[0] == '/';
    // Trailing slashes go, so "/home/a/" gives "/home/a/.config/mimeapps.list". A bare "/" becomes
    // empty for the same reason: the parts appended below bring their own leading slash.
    std::string h(home);
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    if (h == "/") h.clear();
    Places places;
    // The two folders are chosen independently, so one may come from its XDG variable and the
    // other from the home folder.
    if (!dataHome.empty() && dataHome[0] == '/') {
        places.applications = std::string(dataHome) + "/applications";
    } else if (hasHome) {
        places.applications = h + "/.local/share/applications";
    }
    if (!configHome.empty() && configHome[0] == '/') {
        places.mimeapps = std::string(configHome) + "/mimeapps.list";
    } else if (hasHome) {
        places.mimeapps = h + "/.config/mimeapps.list";
    }
    // Both paths or neither: Register tests only `applications` and relies on `mimeapps` being set
    // with it. The two xdg-open fields keep their defaults for the caller to fill in.
    if (places.applications.empty() || places.mimeapps.empty()) return {};
    return places;
}

bool XdgOpenDetectsDesktop(std::string (*variable)(const char* name)) {
    // In xdg-open's order; XDG_CURRENT_DESKTOP is matched whole ("X-Generic"
    // and lists such as "ubuntu:GNOME" name none).
    const std::string current = variable("XDG_CURRENT_DESKTOP");
    for (const char* name : {"Cinnamon", "X-Cinnamon", "ENLIGHTENMENT", "KDE", "DEEPIN", "Deepin", "deepin", "LXDE",
                             "LXQt", "MATE", "XFCE"}) {
        if (current == name) return true;
    }
    // rfind with position 0 is a prefix test, so "GNOME-Flashback:GNOME" counts, unlike the
    // whole-text comparisons above.
    if (current.rfind("GNOME", 0) == 0) return true;
    for (const char* name : {"KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                             "LXQT_SESSION_CONFIG"}) {
        // Being set to any text is enough here. A variable that is set but empty looks the same as
        // one that is missing.
        if (!variable(name).empty()) return true;
    }
    if (variable("DESKTOP").rfind("Enlightenment", 0) == 0) return true;
    const std::string session = variable("DESKTOP_SESSION");
    for (const char* name : {"gnome", "LXDE", "Lubuntu", "MATE", "xfce", "xfce4", "Xfce Session"}) {
        if (session == name) return true;
    }
    return false;
}

namespace {

// One element of a pattern: the ASCII characters it takes, and how often
// ('1', or '*', '+', '?' as in a regular expression).
struct PatternAtom {
    // May hold a character twice, as overlapping ranges give it; MatchesStart only looks whether
    // it is there.
    std::string characters;
    char repeat = '1';
};

bool AddClass(std::string_view name, std::string& characters) {
    // Starts at 1 and stops at 127, so NUL and bytes outside ASCII belong to no class. An unknown
    // name returns false in the first round, before anything has been added.
    for (int c = 1; c < 128; ++c) {
        const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
        bool in = false;
        if (name == "alpha") in = upper || lower;
        else if (name == "digit") in = digit;
        else if (name == "alnum") in = upper || lower || digit;
        else if (name == "upper") in = upper;
        else if (name == "lower") in = lower;
        else return false;
        if (in) characters += static_cast<char>(c);
    }
    return true;
}

// An extended regular expression anchored with ^, as the C locale reads it,
// made of bracket expressions (with character classes and ranges) and
// literal characters, each perhaps repeated; false for anything else.
bool ParsePattern(std::string_view pattern, std::vector<PatternAtom>& atoms) {
    if (pattern.empty() || pattern[0] != '^') return false;
    // Each round reads one atom and its repeat sign. "^[a-c]+:" gives two atoms: "abc" with '+',
    // then ":" with '1'. On false, the atoms read so far stay in the vector, so the caller must
    // not use them.
    for (std::size_t i = 1; i < pattern.size();) {
        PatternAtom atom;
        const char c = pattern[i];
        if (c == '[') {
            std::size_t j = i + 1;
            const bool negated = j < pattern.size() && pattern[j] == '^';
            if (negated) ++j;
            std::string set;
            // `first` makes a closing bracket literal when it stands right after the opening one
            // or after the ^ of a negated set, as regular expressions have it.
            for (bool first = true;; first = false) {
                if (j >= pattern.size()) return false;
                if (pattern[j] == ']' && !first) {
                    ++j;
                    break;
                }
                // A class has to be tried before a range or a single character, or its "[" would
                // be taken as a literal.
                if (pattern.substr(j, 2) == "[:") {
                    const std::size_t end = pattern.find(":]", j + 2);
                    if (end == std::string_view::npos || !AddClass(pattern.substr(j + 2, end - j - 2), set)) return false;
                    j = end + 2;
                } else if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
                    // The ends are compared as unsigned numbers, and the int counter can pass 255,
                    // so the loop ends even for the highest byte. A range whose ends are reversed
                    // adds nothing.
                    for (int k = static_cast<unsigned char>(pattern[j]); k <= static_cast<unsigned char>(pattern[j + 2]); ++k) {
                        set += static_cast<char>(k);
                    }
                    j += 3;
                } else {
                    set += pattern[j++];  // a backslash too: it is literal in brackets
                }
            }
            if (negated) {
                // The complement is taken within ASCII, without NUL, to match the range that
                // AddClass covers.
                for (int k = 1; k < 128; ++k) {
                    if (set.find(static_cast<char>(k)) == std::string::npos) atom.characters += static_cast<char>(k);
                }
            } else {
                atom.characters = set;
            }
            i = j;
        } else if (c == '\\' && i + 1 < pattern.size()) {
            atom.characters = pattern[i + 1];
            i += 2;
        } else if (std::string_view("^$.()|{}*+?").find(c) != std::string_view::npos) {
            // Groups, alternatives, the dot and further anchors are not modelled. Refusing them
            // leaves the reading Unknown, which is better than a wrong answer. A second repeat
            // sign in a row, as in "a**", ends here too.
            return false;
        } else {
            atom.characters = c;
            ++i;
        }
        if (i < pattern.size() && std::string_view("*+?").find(pattern[i]) != std::string_view::npos) {
            atom.repeat = pattern[i++];
        }
        atoms.push_back(atom);
    }
    return true;
}

// Whether the atoms from `at` on match the start of the text (as grep -q
// finds a line that the anchored pattern matches).
bool MatchesStart(const std::vector<PatternAtom>& atoms, std::size_t at, std::string_view text) {
    // Text that is left over does not matter, since the pattern has no anchor at its end.
    if (at == atoms.size()) return true;
    const PatternAtom& atom = atoms[at];
    const std::size_t least = atom.repeat == '*' || atom.repeat == '?' ? 0 : 1;
    const std::size_t most = atom.repeat == '*' || atom.repeat == '+' ? text.size() : 1;
    std::size_t taken = 0;
    while (taken < most && taken < text.size() && atom.characters.find(text[taken]) != std::string::npos) ++taken;
    // Takes as many characters as it can, then gives them back one at a time until the rest fits.
    // Counting from taken + 1 with the decrement in the test lets n reach 0 without an unsigned
    // value being used below it. If fewer than `least` were taken, the body does not run: taken 0
    // and least 1 start with 1 > 1.
    for (std::size_t n = taken + 1; n-- > least;) {
        if (MatchesStart(atoms, at + 1, text.substr(n))) return true;
    }
    return false;
}

// What cannot work where xdg-open falls back on its generic mode, and what
// does, from what the xdg-open found makes of the scheme: the empty text when
// links of the scheme work there too, or when that cannot be told.
std::string GenericXdgOpenNote(std::string_view scheme, const std::vector<std::string>& command,
                               const GenericReading& reading, const std::string& xdgOpen) {
    const std::string name(scheme);
    const std::string opening = "xdg-open finds no desktop in this session (XDG_CURRENT_DESKTOP names none), so ";
    const std::string instead = "Firefox opens them, and so does Chromium under a desktop that xdg-open detects, "
                                "such as GNOME, KDE or Xfce.";
    // Nothing is said when the script's behaviour could not be told, so that the user gets no
    // warning that may be wrong.
    if (reading.kind == GenericReading::Unknown) return {};
    if (reading.kind == GenericReading::FileName) {
        const std::string which =
            xdgOpen + (reading.version.empty() ? std::string() : " (xdg-utils " + reading.version + ")");
        return opening + "Chromium cannot open " + name + ":// links here: " + which +
               " takes them for file names. " + instead;
    }
    for (const std::string& argument : command) {
        // An argument that ExecArgument changes is one that needs quotes or escapes, so comparing
        // the two saves a second list of reserved characters. The first such argument is named.
        if (ExecArgument(argument) != argument) {
            return opening + "Chromium cannot open " + name + ":// links here: xdg-open cannot read the path " +
                   argument + ", which needs quoting. " + instead;
        }
    }
    return {};
}

// The install that an entry's command sends links to: a Wine prefix (the
// launcher's folder) or a stand-in's system root; none for another command.
struct Install {
    std::string kind;  // "Wine prefix" or "system root"
    std::string path;
};

Install InstallOf(const std::vector<std::string>& command, std::string_view scheme) {
    const std::string launcher = "/velqor-" + std::string(scheme) + ".sh";
    // The strict > makes sure that a folder is left in front of the launcher's name. For the
    // scheme foo, "/bin/sh" with "/data/w/velqor-foo.sh" gives the Wine prefix "/data/w".
    if (command.size() >= 2 && command[0] == "/bin/sh" && command[1].size() > launcher.size() &&
        command[1].compare(command[1].size() - launcher.size(), launcher.size(), launcher) == 0) {
        return {"Wine prefix", command[1].substr(0, command[1].size() - launcher.size())};
    }
    // Starts behind the program, and stops one short of the end so that the option has a value to
    // read.
    for (std::size_t i = 1; i + 1 < command.size(); ++i) {
        if (command[i] == "--system-root") return {"system root", command[i + 1]};
    }
    return {};
}

Install InstallOfEntry(std::string_view entryText, std::string_view scheme) {
    bool inEntry = false;
    for (std::size_t from = 0; from < entryText.size();) {
        std::size_t end = entryText.find('\n', from);
        if (end == std::string_view::npos) end = entryText.size();
        std::string_view line = Trim(entryText.substr(from, end - from));
        from = end + 1;
        // Other groups, such as those for an entry's actions, can have an Exec of their own, which
        // is not the one that opens links.
        if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
        if (!inEntry || line.rfind("Exec", 0) != 0) continue;
        std::string_view rest = Trim(line.substr(4));
        // Skips keys that merely begin with "Exec", while blanks around the equals sign are
        // allowed.
        if (rest.empty() || rest[0] != '=') continue;
        return InstallOf(ExecArguments(Trim(rest.substr(1))), scheme);
    }
    return {};
}

}  // namespace

GenericReading GenericXdgOpenReads(std::string_view script, std::string_view scheme) {
    GenericReading reading;
    const std::string_view versionMark = "echo \"xdg-open ";
    const std::size_t version = script.find(versionMark);
    if (version != std::string_view::npos) {
        const std::size_t from = version + versionMark.size(), end = script.find('"', from);
        // The limit of 16 characters keeps a quote much further on from turning a piece of script
        // into a version. An empty version does not affect the kind.
        if (end != std::string_view::npos && end - from <= 16) reading.version = std::string(script.substr(from, end - from));
    }
    // Its test for a URL scheme: the single-quoted pattern that starts with a
    // bracket expression and ends with the colon (the script has no other).
    for (std::size_t at = script.find("'^["); at != std::string_view::npos; at = script.find("'^[", at + 1)) {
        // `at` is the opening quote, so the search for the closing one starts behind it. The
        // pattern cut out between them holds at least "^[", so back() has a character to read.
        const std::size_t end = script.find('\'', at + 1);
        if (end == std::string_view::npos) break;
        const std::string_view pattern = script.substr(at + 1, end - at - 1);
        if (pattern.back() != ':') continue;
        std::vector<PatternAtom> atoms;
        // A pattern that cannot be parsed ends the search with the kind still Unknown.
        if (!ParsePattern(pattern, atoms)) break;
        reading.kind = MatchesStart(atoms, 0, std::string(scheme) + "://") ? GenericReading::Link
                                                                            : GenericReading::FileName;
        break;
    }
    return reading;
}

std::string Register(Files& files, const Places& places, std::string_view scheme, const Handler& handler) {
    if (places.applications.empty()) return FailureText(scheme, "no home folder is set (HOME).");
    if (handler.command.empty() || handler.command[0].empty() || handler.command[0][0] != '/') {
        return FailureText(scheme, "no program to run for the links.");
    }
    // The whole command is checked before the first write, so a path that is refused leaves no
    // launcher or entry behind.
    for (const std::string& path : handler.command) {
        const std::string problem = ExecPathProblem(path);
        if (!problem.empty()) return FailureText(scheme, "the path " + Shown(path) + " " + problem + ".");
    }

    // Nothing of mimeapps.list may be lost: a file that cannot be read is not
    // written, and one that is not a plain file of the user's is left alone.
    const FileText list = files.Read(places.mimeapps);
    if (!list.failure.empty()) return FailureText(scheme, "could not read " + places.mimeapps + ": " + list.failure);
    if (list.exists && !list.regular) {
        return FailureText(scheme, places.mimeapps + " is not a regular file, so it was left as it is.");
    }
    if (list.readOnly) return FailureText(scheme, places.mimeapps + " is read-only, so it was left as it is.");

    // Where the entry that is there sent the links, for the note: the last
    // patch wins, and the player should know when that moved them.
    const std::string entry = places.applications + "/" + EntryName(scheme);
    // This has to be read before the entry is overwritten below. If it cannot be read, registering
    // still goes on; just the note about the earlier install is left out.
    const FileText before = files.Read(entry);
    const Install was = before.exists && before.regular && before.failure.empty() ? InstallOfEntry(before.text, scheme)
                                                                                   : Install{};
    const Install now = InstallOf(handler.command, scheme);

    std::string failure;
    // The launcher comes before the entry that runs it, and the entry before the list that makes
    // it the default, so a step that fails does not leave a later file pointing to one that was
    // not written.
    if (!handler.launcherPath.empty()) {
        failure = files.Write(handler.launcherPath, handler.launcherText, Link::Replace);
        if (!failure.empty()) return FailureText(scheme, "could not write " + handler.launcherPath + ": " + failure);
    }
    failure = files.Write(entry, EntryText(scheme, handler.command), Link::Replace);
    if (!failure.empty()) return FailureText(scheme, "could not write " + entry + ": " + failure);

    const MimeApps changed = WithDefault(list.text, scheme);
    // A list that already has Velqor's entry in place is not written again.
    if (!list.exists || changed.text != list.text) {
        failure = files.Write(places.mimeapps, changed.text, Link::Follow);
        if (!failure.empty()) return FailureText(scheme, "could not write " + places.mimeapps + ": " + failure);
    }
    // Without the tool, the entry goes into the database by hand: the
    // desktop portal, which sandboxed browsers open links through, finds an
    // x-scheme-handler entry only there.
    if (!files.RefreshDatabase(places.applications)) {
        const std::string cachePath = places.applications + "/mimeinfo.cache";
        const FileText cache = files.Read(cachePath);
        if (!cache.failure.empty()) return FailureText(scheme, "could not read " + cachePath + ": " + cache.failure);
        if (cache.exists && !cache.regular) {
            return FailureText(scheme, cachePath + " is not a regular file, so it was left as it is.");
        }
        const std::string changedCache = WithCacheEntry(cache.text, scheme);
        // A missing cache reads as empty text, so WithCacheEntry gives a new one that holds just
        // this group and key.
        if (!cache.exists || changedCache != cache.text) {
            failure = files.Write(cachePath, changedCache, Link::Replace);
            if (!failure.empty()) return FailureText(scheme, "could not write " + cachePath + ": " + failure);
        }
    }
    std::string note;
    // An entry that was missing, unreadable or made for some other command has an empty path and
    // gives no note; neither does registering the same install again.
    if (!was.path.empty() && (was.kind != now.kind || was.path != now.path)) {
        note = EntryName(scheme) + " sent " + std::string(scheme) + ":// links from the Linux desktop to another " +
               was.kind + ", " + Shown(was.path) + "; now it sends them to this " + now.kind + ", " + Shown(now.path) +
               ".";
    }
    if (!changed.replaced.empty()) {
        note += std::string(note.empty() ? "" : "\n\n") + "The Linux desktop opened " + std::string(scheme) + " links with " +
                changed.replaced + "; now Velqor does, and " + changed.replaced + " stays listed after it in " +
                places.mimeapps + ".";
    }
    std::string generic;
    // By this point the registration has succeeded, so an xdg-open that cannot be read just leaves
    // out the hint and is not reported as a failure.
    if (places.genericXdgOpen && !places.xdgOpen.empty()) {
        const FileText script = files.Read(places.xdgOpen);
        if (script.exists && script.regular && script.failure.empty()) {
            generic = GenericXdgOpenNote(scheme, handler.command, GenericXdgOpenReads(script.text, scheme),
                                         places.xdgOpen);
        }
    }
    if (!generic.empty()) note += (note.empty() ? "" : "\n\n") + generic;
    return note;
}

}  // namespace desktop
