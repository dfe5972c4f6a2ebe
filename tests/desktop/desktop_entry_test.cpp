/*
 * Checks how Velqor makes itself the opener of game links on a Linux desktop: first the text
 * functions by themselves (Exec quoting, launcher script, URI escaping, list and cache editing,
 * folder choice, reading xdg-open), then desktop::Register, which joins them into one run. Many
 * tests are tables of input and expected output, walked by a loop that prints the case when it
 * fails. Register works on MemoryFiles, which holds files in a map, fails on demand and logs its
 * calls, so the order of reads and writes is compared as well as the texts and the returned note.
 * The Register tests share the constants places, command and handler, but build their own
 * MemoryFiles, so no file state passes between them.
 */
#include <gtest/gtest.h>

#include <map>

#include "shared/desktop_entry.h"

namespace {

// Exec arguments as the Desktop Entry rules want them: quoted only for a
// reserved character, four backslashes for one inside quotes (Exec escape,
// then the string escape), a percent sign doubled.
TEST(DesktopEntry, ExecValueQuotesByTheRules) {
    // Expected values are C++ literals, so their backslashes are doubled once more. For the path
    // /a"b the file holds "/a\\"b": the quote becomes \" for Exec, then that backslash is doubled
    // by the string escape. A lone backslash grows 1, 2, 4 in the same way. A tab or line break is
    // written \t or \n by the string escape alone, but still forces the quotes, and an empty
    // argument needs them to exist at all.
    const struct {
        std::vector<std::string> command;
        std::string exec;
    } cases[] = {
        {{"env", "WINEPREFIX=/home/me/.wine", "/usr/lib/wine/wine64", "start"},
         "env WINEPREFIX=/home/me/.wine /usr/lib/wine/wine64 start %u"},
        {{"/opt/my games/velqor-open"}, "\"/opt/my games/velqor-open\" %u"},
        {{""}, "\"\" %u"},
        {{"/a\"b"}, "\"/a\\\\\"b\" %u"},
        {{"/a\\b"}, "\"/a\\\\\\\\b\" %u"},
        {{"/$HOME/x"}, "\"/\\\\$HOME/x\" %u"},
        {{"/`id`"}, "\"/\\\\`id\\\\`\" %u"},
        {{"/100%"}, "/100%% %u"},
        {{"/100% off"}, "\"/100%% off\" %u"},
        {{"/it's"}, "\"/it's\" %u"},
        {{"/~me;a&b|c*d?e#f(g)<h>"}, "\"/~me;a&b|c*d?e#f(g)<h>\" %u"},
        {{"/tab\there"}, "\"/tab\\there\" %u"},
        {{"/line\nbreak"}, "\"/line\\nbreak\" %u"},
        {{"/ü/中"}, "/ü/中 %u"},
    };
    // The failure label reads command[0], so each row needs at least one element; the row for an
    // empty argument has one, which is an empty string.
    for (const auto& c : cases) {
        EXPECT_EQ(desktop::ExecValue(c.command), c.exec) << c.command[0];
        // Read back by the same rules: the command, then the field code.
        std::vector<std::string> back = c.command;
        // ExecArguments splits and unescapes but does not expand field codes, so the %u that
        // ExecValue appended comes back as a last argument of its own.
        back.push_back("%u");
        // The round trip catches a quoting mistake that the fixed texts above might share, since
        // the value has to yield the very same arguments again.
        EXPECT_EQ(desktop::ExecArguments(desktop::ExecValue(c.command)), back) << c.command[0];
    }
}

// What a path must be to go into Exec: every reader gets it back exactly.
TEST(DesktopEntry, ExecPathProblems) {
    // The result is a description of the problem, and an empty string means the path can be used.
    // The tests here compare with empty only; the wording is checked through Register's failure
    // notes.
    EXPECT_EQ(desktop::ExecPathProblem("/usr/lib/wine/wine64"), "");
    EXPECT_EQ(desktop::ExecPathProblem("/opt/a=b/velqor-open"), "");  // no env reads it
    EXPECT_EQ(desktop::ExecPathProblem("/home/me/my games/it's \"here\"/$x"), "");  // quoted
    // The two bytes D0 9B form one valid UTF-8 letter, so text outside ASCII is accepted. The
    // single byte E4 further down starts a sequence that nothing follows, which makes that path
    // invalid.
    EXPECT_EQ(desktop::ExecPathProblem("/home/\xd0\x9b/x"), "");
    EXPECT_NE(desktop::ExecPathProblem("/a\x01b"), "");
    EXPECT_NE(desktop::ExecPathProblem("/a\nb"), "");
    // ExecValue can write tabs, line breaks and percent signs, yet they are refused here. This
    // check is stricter than the format, because a path has to survive readers that do not undo
    // each escape.
    EXPECT_NE(desktop::ExecPathProblem("/a\tb"), "");
    EXPECT_NE(desktop::ExecPathProblem("/a\x7f"), "");
    EXPECT_NE(desktop::ExecPathProblem("/100%"), "");
    EXPECT_NE(desktop::ExecPathProblem("/\xe4"), "");
}

// The Wine launcher: every path in single quotes (a quote in one closed and
// opened again around it), the link passed on as the one argument.
TEST(DesktopEntry, WineLauncherQuotesEveryPath) {
    // Both kinds of difficult path are passed in at once: one with a single quote for the shell,
    // and a Windows path whose backslashes the shell must leave alone.
    const std::string text = desktop::WineLauncherText("ut2k3", "/home/it's/.wine", "/usr/lib/wine/wine64",
                                                       "c:\\ut2003\\system\\velqor.exe");
    // With a start position of 0, rfind can match at index 0 or not at all, so this says that the
    // text starts with the shebang line. A shebang anywhere later would have no effect.
    EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
    // The expected line reads WINEPREFIX='/home/it'\''s/.wine'. The first quoted part ends after
    // "it", \' adds a bare quote, and a new quoted part starts at "s"; the shell joins the three
    // into one word.
    EXPECT_NE(text.find("\nWINEPREFIX='/home/it'\\''s/.wine'\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nWINELOADER='/usr/lib/wine/wine64'\n"), std::string::npos) << text;
    // The link comes from a variable in double quotes, so a blank in it does not split it into
    // more arguments. With exec the loader takes the place of the shell instead of running under
    // it.
    EXPECT_NE(text.find("\nexec \"$WINELOADER\" 'c:\\ut2003\\system\\velqor.exe' \"$link\"\n"), std::string::npos) << text;
    // An empty value must still give a pair of quotes, or the shell would drop the argument and
    // move the following ones forward.
    EXPECT_EQ(desktop::ShellQuoted(""), "''");
    EXPECT_EQ(desktop::ShellQuoted("a'b"), "'a'\\''b'");
}

// A link as a desktop may hand it on, written back as clicked: each byte that
// no URI can hold as %XX, everything else as it was (a browser's links, bare
// percent signs and the URI's own delimiters included).
TEST(DesktopEntry, AsUriWritesWhatNoUriHoldsAsPercentCodes) {
    // Escaping goes byte by byte with upper-case hex digits: the letter sent as C3 BC becomes
    // %C3%BC, and a stray FC becomes %FC without a UTF-8 check. A percent sign stays even where no
    // two hex digits follow, as in %HOME%; escaping it would turn %20 into %2520 and change links
    // that are already right. The control character literal is split before e and f because a hex
    // escape in C++ takes in all hex digits that follow it.
    const struct {
        const char* name;
        std::string link, uri;
    } cases[] = {
        {"already a URI", "ut2k3://127.0.0.1:7777/?Name=Player%20One", "ut2k3://127.0.0.1:7777/?Name=Player%20One"},
        {"KIO's blank", "ut2k3://127.0.0.1:7777/?Name=Player One", "ut2k3://127.0.0.1:7777/?Name=Player%20One"},
        {"KIO's letter, in UTF-8", "ut2k3://127.0.0.1:7777/?Name=J\xc3\xbcrgen",
         "ut2k3://127.0.0.1:7777/?Name=J%C3%BCrgen"},
        {"three bytes and four", "unreal://x/\xe2\x82\xac\xf0\x9f\x8e\xae", "unreal://x/%E2%82%AC%F0%9F%8E%AE"},
        {"a byte that is no UTF-8", "ut2k3://x/\xfc", "ut2k3://x/%FC"},
        {"bare percent signs stay", "ut2k3://127.0.0.1:7777/?Name=%HOME%", "ut2k3://127.0.0.1:7777/?Name=%HOME%"},
        {"Chromium's %25 stays", "ut2k3://x/?Name=%25HOME%25", "ut2k3://x/?Name=%25HOME%25"},
        {"a blank before a switch", "ut2k3://127.0.0.1:7777/ -log", "ut2k3://127.0.0.1:7777/%20-log"},
        {"a quote closing %1", "ut2k3://127.0.0.1:7777/\" -log \"", "ut2k3://127.0.0.1:7777/%22%20-log%20%22"},
        {"control characters", "ut2k3://a\tb\nc\rd\x01" "e\x1f" "f\x7f", "ut2k3://a%09b%0Ac%0Dd%01e%1Ff%7F"},
        {"the other characters outside", "x:<>\\^`{|}", "x:%3C%3E%5C%5E%60%7B%7C%7D"},
        {"every character a URI holds", "AZaz09-._~:/?#[]@!$&'()*+,;=%", "AZaz09-._~:/?#[]@!$&'()*+,;=%"},
        {"a leading dash stays", "-log", "-log"},
        {"empty", "", ""},
    };
    // A finished URI passes through unchanged, so applying AsUri a second time does no harm.
    for (const auto& c : cases) EXPECT_EQ(desktop::AsUri(c.link), c.uri) << c.name;
}

// mimeapps.list after making Velqor's entry the default: every other line as
// it was, byte for byte, and the default before it kept behind it.
TEST(DesktopEntry, MimeAppsKeepsEveryOtherLine) {
    // The line ends with a semicolon, the form in which a list value is written back. Rows that
    // keep an older default append it right here, giving for example
    // velqor-ut2k3.desktop;a.desktop;
    const std::string ours = "x-scheme-handler/ut2k3=velqor-ut2k3.desktop;";
    // A key that exists is rewritten where it stands, even in a second group of the same name;
    // otherwise a new line goes directly under the group header, or the group is added at the end
    // after an empty line. Added text takes the line ends of the file, CRLF included. The key is
    // matched without regard to case or blanks around the equals sign, but as a whole, so ut2k3x
    // and a commented line do not count.
    const struct {
        const char* name;
        std::string before, after, replaced;
    } cases[] = {
        {"no file yet", "", "[Default Applications]\n" + ours + "\n", ""},
        {"other groups only", "# mine\n[Added Associations]\ntext/plain=ed.desktop;\n",
         "# mine\n[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n" + ours + "\n", ""},
        {"no line end at the end", "[Added Associations]\ntext/plain=ed.desktop;",
         "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n" + ours + "\n", ""},
        {"other defaults", "[Default Applications]\ntext/html=firefox.desktop;\n\n[Removed Associations]\na/b=c.desktop;\n",
         "[Default Applications]\n" + ours + "\ntext/html=firefox.desktop;\n\n[Removed Associations]\na/b=c.desktop;\n", ""},
        {"another default before", "[Default Applications]\nx-scheme-handler/ut2k3=other.desktop;\ntext/html=ff.desktop;\n",
         "[Default Applications]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;other.desktop;\ntext/html=ff.desktop;\n",
         "other.desktop"},
        {"ours already", "[Default Applications]\n" + ours + "\n", "[Default Applications]\n" + ours + "\n", ""},
        {"ours behind another", "[Default Applications]\nx-scheme-handler/ut2k3=a.desktop;velqor-ut2k3.desktop;b.desktop;\n",
         "[Default Applications]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;a.desktop;b.desktop;\n", "a.desktop"},
        {"blanks, no closing ;, other case", "[Default Applications]\nX-Scheme-Handler/UT2K3 = a.desktop\n",
         "[Default Applications]\n" + ours + "a.desktop;\n", "a.desktop"},
        {"CRLF line ends", "[Default Applications]\r\nx-scheme-handler/ut2k3=a.desktop;\r\ntext/html=ff.desktop;\r\n",
         "[Default Applications]\r\n" + ours + "a.desktop;\r\ntext/html=ff.desktop;\r\n", "a.desktop"},
        {"CRLF line ends, a line added", "[Default Applications]\r\ntext/html=ff.desktop;\r\n",
         "[Default Applications]\r\n" + ours + "\r\ntext/html=ff.desktop;\r\n", ""},
        {"CRLF line ends, the group added", "# mine\r\n[Added Associations]\r\ntext/plain=ed.desktop;",
         "# mine\r\n[Added Associations]\r\ntext/plain=ed.desktop;\r\n\r\n[Default Applications]\r\n" + ours + "\r\n",
         ""},
        {"only in another group", "[Added Associations]\nx-scheme-handler/ut2k3=a.desktop;\n",
         "[Added Associations]\nx-scheme-handler/ut2k3=a.desktop;\n\n[Default Applications]\n" + ours + "\n", ""},
        {"commented out, and a longer scheme",
         "[Default Applications]\n#x-scheme-handler/ut2k3=a.desktop;\nx-scheme-handler/ut2k3x=b.desktop;\n",
         "[Default Applications]\n" + ours + "\n#x-scheme-handler/ut2k3=a.desktop;\nx-scheme-handler/ut2k3x=b.desktop;\n", ""},
        {"the group twice, the key in the second",
         "[Default Applications]\ntext/html=ff.desktop;\n[Other]\n[Default Applications]\nx-scheme-handler/ut2k3=a.desktop;\n",
         "[Default Applications]\ntext/html=ff.desktop;\n[Other]\n[Default Applications]\n" + ours + "a.desktop;\n", "a.desktop"},
    };
    for (const auto& c : cases) {
        // The list a;velqor;b becomes velqor;a;b: Velqor's entry moves to the front and leaves its
        // old position, so it is not listed twice.
        const desktop::MimeApps result = desktop::WithDefault(c.before, "ut2k3");
        EXPECT_EQ(result.text, c.after) << c.name;
        // Here replaced names just the entry that used to come first, a.desktop and not b.desktop
        // in that example. It is empty when there was no default or when Velqor already held the
        // first position, and Register's note about a replaced default depends on that.
        EXPECT_EQ(result.replaced, c.replaced) << c.name;
    }
}

// The desktop database, written without update-desktop-database: Velqor's
// entry first for its scheme, every other line as it was.
TEST(DesktopEntry, CacheEntryKeepsEveryOtherLine) {
    const std::string ours = "x-scheme-handler/ut2k3=velqor-ut2k3.desktop;";
    // The edit follows the same pattern as for mimeapps.list but in the group [MIME Cache], and it
    // returns text alone, with no report of what was first before. In the last row the same key
    // under [Default Applications] does not count as a cache entry, so a second group is added.
    const struct {
        const char* name;
        std::string before, after;
    } cases[] = {
        {"no cache yet", "", "[MIME Cache]\n" + ours + "\n"},
        {"other types", "[MIME Cache]\ntext/html=firefox-esr.desktop;\nx-scheme-handler/unreal=old.desktop;\n",
         "[MIME Cache]\n" + ours + "\ntext/html=firefox-esr.desktop;\nx-scheme-handler/unreal=old.desktop;\n"},
        {"another entry for the scheme, Wine's",
         "[MIME Cache]\nx-scheme-handler/ut2k3=wine-protocol-ut2k3.desktop;\n",
         "[MIME Cache]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;wine-protocol-ut2k3.desktop;\n"},
        {"ours already, behind Wine's",
         "[MIME Cache]\nx-scheme-handler/ut2k3=wine-protocol-ut2k3.desktop;velqor-ut2k3.desktop;\n",
         "[MIME Cache]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;wine-protocol-ut2k3.desktop;\n"},
        {"ours already", "[MIME Cache]\n" + ours + "\n", "[MIME Cache]\n" + ours + "\n"},
        {"only under mimeapps.list's group",
         "[Default Applications]\n" + ours + "\n",
         "[Default Applications]\n" + ours + "\n\n[MIME Cache]\n" + ours + "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop::WithCacheEntry(c.before, "ut2k3"), c.after) << c.name;
}

// The base directory rules: XDG folders when absolute, else under the home folder.
TEST(DesktopEntry, PlacesFollowTheBaseDirectoryRules) {
    // The two places stand or fall together: with no home folder and no config folder both come
    // back empty, even though /d would have been enough for the applications. Register then has a
    // single state to refuse. A relative folder counts as unset, and a relative home as no home. A
    // slash at the end of the home folder is not doubled.
    const struct {
        const char *home, *data, *config, *applications, *mimeapps;
    } cases[] = {
        {"/home/me", "", "", "/home/me/.local/share/applications", "/home/me/.config/mimeapps.list"},
        {"/home/me/", "/d", "/c", "/d/applications", "/c/mimeapps.list"},
        {"/home/me", "relative", "also/relative", "/home/me/.local/share/applications", "/home/me/.config/mimeapps.list"},
        {"", "/d", "/c", "/d/applications", "/c/mimeapps.list"},
        {"", "/d", "", "", ""},
        {"relative", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const desktop::Places places = desktop::PlacesFor(c.home, c.data, c.config);
        EXPECT_EQ(places.applications, c.applications) << c.home << "|" << c.data << "|" << c.config;
        EXPECT_EQ(places.mimeapps, c.mimeapps) << c.home << "|" << c.data << "|" << c.config;
    }
}

// The session variables by which xdg-open 1.1.3 detects a desktop, and what
// leaves it in its generic mode.
std::map<std::string, std::string> session;
// Takes the place of the environment for XdgOpenDetectsDesktop, so the real session running the
// tests has no influence. An unset variable reads as an empty string, and asking count first keeps
// a lookup from inserting an entry into the map.
std::string SessionVariable(const char* name) { return session.count(name) ? session[name] : ""; }

// XDG_CURRENT_DESKTOP is compared as one string with exact case: GNOME-Flashback:GNOME is a known
// value, while ubuntu:GNOME is not, although GNOME is among its parts. The rows without that
// variable show that KDE_FULL_SESSION, GNOME_DESKTOP_SESSION_ID, DESKTOP and DESKTOP_SESSION can
// each lead to a detection alone.
TEST(DesktopEntry, XdgOpenDetectsTheDesktopsItKnows) {
    const struct {
        std::map<std::string, std::string> variables;
        bool detected;
    } cases[] = {
        {{}, false},
        {{{"XDG_CURRENT_DESKTOP", "GNOME"}}, true},
        {{{"XDG_CURRENT_DESKTOP", "GNOME-Flashback:GNOME"}}, true},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}}, true},
        {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, true},
        {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, true},
        {{{"XDG_CURRENT_DESKTOP", "X-Generic"}}, false},
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, false},  // matched whole
        {{{"XDG_CURRENT_DESKTOP", "i3"}}, false},
        {{{"XDG_CURRENT_DESKTOP", "gnome"}}, false},
        {{{"KDE_FULL_SESSION", "true"}}, true},
        {{{"GNOME_DESKTOP_SESSION_ID", "this-is-deprecated"}}, true},
        {{{"DESKTOP", "Enlightenment-0.17"}}, true},
        {{{"DESKTOP_SESSION", "xfce"}}, true},
        {{{"DESKTOP_SESSION", "openbox"}}, false},
    };
    for (const auto& c : cases) {
        // The whole map is replaced, so a variable set by one row cannot leak into the next and
        // make it look detected.
        session = c.variables;
        std::string shown;
        for (const auto& [name, value] : c.variables) shown += name + "=" + value + " ";
        EXPECT_EQ(desktop::XdgOpenDetectsDesktop(SessionVariable), c.detected) << shown;
    }
    // The map outlives this test, so it is emptied for whatever runs later in the same process.
    session.clear();
}

// Files in memory, with failures on demand.
class MemoryFiles : public desktop::Files {
public:
    // Path to full text. Tests fill it before a call and read it afterwards, going round Read and
    // Write so that neither the log nor the planned failures are involved.
    std::map<std::string, std::string> files;
    // Path to the failure text to report. An entry stays in force until it is removed, so one
    // object can fail the same way in several calls.
    std::map<std::string, std::string> failRead, failWrite;
    bool regular = true, readOnly = false;  // what Read says of any file that is there
    bool databaseTool = true;                // update-desktop-database is installed
    // One line per call in the order made, logged before the outcome is decided, so a failed read
    // or write is in it too. Tests compare these strings exactly.
    std::vector<std::string> log;

    // Three outcomes are kept apart: a planned failure, a file with its text, and a path that is
    // simply absent, which sets neither failure nor exists. Register treats an absent list as an
    // empty one but stops at a failure, so the two must not be mixed up.
    desktop::FileText Read(const std::string& path) override {
        log.push_back("read " + path);
        desktop::FileText file;
        // A planned failure wins over a stored file, which lets a test keep a text in the map and
        // still make reading it fail.
        if (failRead.count(path)) file.failure = failRead[path];
        else if (files.count(path)) file.exists = true, file.text = files[path];
        file.regular = regular;
        file.readOnly = file.exists && readOnly;
        // Something like a FIFO gives no text, so a caller that overlooked the regular flag would
        // see an empty file and might write over it.
        if (!regular) file.text.clear();
        return file;
    }
    // Returns an empty string on success and the failure text otherwise. A failed write leaves the
    // stored text untouched, which lets the tests check that nothing was lost.
    std::string Write(const std::string& path, const std::string& text, desktop::Link link) override {
        // The link mode is part of the log line. The expected logs use it to require that
        // mimeapps.list is written through a symbolic link, while the entry, the launcher and the
        // cache are written without following one.
        log.push_back((link == desktop::Link::Follow ? "write through a link " : "write ") + path);
        if (failWrite.count(path)) return failWrite[path];
        files[path] = text;
        return {};
    }
    // Returning false says that the tool is not there, and that answer is what makes Register edit
    // the cache itself. The call is logged in both cases.
    bool RefreshDatabase(const std::string& folder) override {
        log.push_back("refresh " + folder);
        return databaseTool;
    }
};

// Only the two paths are given. The xdg-open fields keep their defaults, with which Register
// neither reads an xdg-open script nor adds a note about one.
const desktop::Places places = {"/h/apps", "/h/config/mimeapps.list"};
const std::vector<std::string> command = {"/bin/opener"};
// The two empty strings are the launcher's path and text, and with them empty no launcher is
// written. The command is copied in, so this constant must stay below the one it copies: constants
// in one source file are initialized from top to bottom.
const desktop::Handler handler = {command, "", ""};

// Three runs on the same MemoryFiles, each starting from what the one before left behind: a first
// registration over another default, a repeat, and a change to a launcher.
TEST(DesktopEntry, RegisterWritesTheEntryThenTheDefault) {
    MemoryFiles files;
    files.files[places.mimeapps] = "[Default Applications]\nx-scheme-handler/ut2k3=old.desktop;\n";
    const std::string note = desktop::Register(files, places, "ut2k3", handler);
    // Both reads come before the first write, so an unreadable list stops the run while nothing
    // has been changed yet. The entry is written before the list that names it, and the refresh
    // comes last, when the folder holds the new entry.
    EXPECT_EQ(files.log, (std::vector<std::string>{"read " + places.mimeapps, "read /h/apps/velqor-ut2k3.desktop", "write /h/apps/velqor-ut2k3.desktop",
                                                   "write through a link " + places.mimeapps, "refresh /h/apps"}));
    EXPECT_EQ(files.files["/h/apps/velqor-ut2k3.desktop"], desktop::EntryText("ut2k3", command));
    EXPECT_EQ(files.files[places.mimeapps],
              "[Default Applications]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;old.desktop;\n");
    EXPECT_EQ(note, "The Linux desktop opened ut2k3 links with old.desktop; now Velqor does, and old.desktop "
                    "stays listed after it in /h/config/mimeapps.list.");

    // Again: nothing replaced, mimeapps.list not rewritten.
    files.log.clear();
    // The first run put Velqor in front, so WithDefault now returns the same text and the list
    // needs no write. The entry is written again all the same, which keeps it current when the
    // command changes.
    EXPECT_EQ(desktop::Register(files, places, "ut2k3", handler), "");
    EXPECT_EQ(files.log, (std::vector<std::string>{"read " + places.mimeapps, "read /h/apps/velqor-ut2k3.desktop", "write /h/apps/velqor-ut2k3.desktop",
                                                   "refresh /h/apps"}));

    // A launcher goes first, and the entry runs it.
    files.log.clear();
    const desktop::Handler launched = {{"/bin/sh", "/p/velqor-ut2k3.sh"}, "/p/velqor-ut2k3.sh", "#!/bin/sh\n"};
    EXPECT_EQ(desktop::Register(files, places, "ut2k3", launched), "");
    // The script is written before the entry that runs it, so a failure in between cannot leave an
    // entry pointing to a script that does not exist.
    EXPECT_EQ(files.log, (std::vector<std::string>{"read " + places.mimeapps, "read /h/apps/velqor-ut2k3.desktop", "write /p/velqor-ut2k3.sh",
                                                   "write /h/apps/velqor-ut2k3.desktop", "refresh /h/apps"}));
    EXPECT_EQ(files.files["/p/velqor-ut2k3.sh"], "#!/bin/sh\n");
    EXPECT_NE(files.files["/h/apps/velqor-ut2k3.desktop"].find("\nExec=/bin/sh /p/velqor-ut2k3.sh %u\n"),
              std::string::npos);
}

// Without update-desktop-database the entry goes into the database by hand,
// after the refresh was tried; with it, the database is the tool's alone. A
// cache that is not a plain file is left alone, and a failure is named.
TEST(DesktopEntry, RegisterWithoutTheDatabaseToolWritesTheCache) {
    const std::string cache = "/h/apps/mimeinfo.cache";
    MemoryFiles files;
    files.databaseTool = false;
    files.files[cache] = "[MIME Cache]\ntext/html=firefox-esr.desktop;\n";
    EXPECT_EQ(desktop::Register(files, places, "ut2k3", handler), "");
    // The cache is read and written after the refresh reported no tool. Both steps go last, so the
    // entry and the default are in place before the database is touched.
    EXPECT_EQ(files.log, (std::vector<std::string>{"read " + places.mimeapps, "read /h/apps/velqor-ut2k3.desktop", "write /h/apps/velqor-ut2k3.desktop",
                                                   "write through a link " + places.mimeapps, "refresh /h/apps",
                                                   "read " + cache, "write " + cache}));
    EXPECT_EQ(files.files[cache],
              "[MIME Cache]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;\ntext/html=firefox-esr.desktop;\n");

    // Already listed: not written again.
    files.log.clear();
    EXPECT_EQ(desktop::Register(files, places, "ut2k3", handler), "");
    // Looking at the last log line is enough: a write of the cache would have come after this
    // read.
    EXPECT_EQ(files.log.back(), "read " + cache);

    const std::string prefix = "Could not register ut2k3 links with the Linux desktop: ";
    MemoryFiles failing;
    failing.databaseTool = false;
    failing.failWrite[cache] = "No space left on device";
    EXPECT_EQ(desktop::Register(failing, places, "ut2k3", handler),
              prefix + "could not write /h/apps/mimeinfo.cache: No space left on device");
    // The planned write failure is still set, but the read comes first and ends the run, so the
    // note names the read.
    failing.failRead[cache] = "Input/output error";
    EXPECT_EQ(desktop::Register(failing, places, "ut2k3", handler),
              prefix + "could not read /h/apps/mimeinfo.cache: Input/output error");

    MemoryFiles withTool;
    EXPECT_EQ(desktop::Register(withTool, places, "ut2k3", handler), "");
    // With the tool installed Register must not even create the cache, since the tool builds that
    // file itself.
    EXPECT_EQ(withTool.files.count(cache), 0u);
    EXPECT_EQ(withTool.log.back(), "refresh /h/apps");
}

// An entry already there that sent the links to another Wine prefix or
// system root: the note names it and this one. The same install, or an entry
// that names neither, says nothing.
TEST(DesktopEntry, RegisterSaysWhenTheEntryLedToAnotherInstall) {
    // The Wine prefix is taken from the folder of the launcher script:
    // /home/me/.wine/velqor-ut2k3.sh gives /home/me/.wine. No option in the command names it.
    const desktop::Handler wine = {{"/bin/sh", "/home/me/.wine/velqor-ut2k3.sh"}, "/home/me/.wine/velqor-ut2k3.sh", "#!/bin/sh\n"};
    // For this kind of handler the install is known by the argument after --system-root. The
    // program's own path does not count, so a moved velqor-open with the same root gives no note.
    const desktop::Handler standIn = {{"/opt/velqor/velqor-open", "--system-root", "/home/me/root", "--from-desktop"}, "", ""};
    // Old entries are made by the same EntryText that Register writes with, so paths with blanks
    // or quotes have to be unescaped correctly before they can appear in the note.
    const auto entryFor = [](const std::vector<std::string>& command) { return desktop::EntryText("ut2k3", command); };
    // In the last two rows nothing can be recognized: one command has neither a launcher script
    // nor --system-root, the other has its Exec line outside [Desktop Entry], where it belongs to
    // an action and not to the entry.
    const struct {
        const char* name;
        std::string entry;
        desktop::Handler handler;
        std::string note;
    } cases[] = {
        {"another Wine prefix", entryFor({"/bin/sh", "/home/me/old prefix/velqor-ut2k3.sh"}), wine,
         "velqor-ut2k3.desktop sent ut2k3:// links from the Linux desktop to another Wine prefix, /home/me/old prefix; "
         "now it sends them to this Wine prefix, /home/me/.wine."},
        {"another system root", entryFor({"/opt/velqor/velqor-open", "--system-root", "/tmp/demo", "--from-desktop"}),
         standIn,
         "velqor-ut2k3.desktop sent ut2k3:// links from the Linux desktop to another system root, /tmp/demo; now it "
         "sends them to this system root, /home/me/root."},
        {"a system root of an earlier version", entryFor({"/opt/velqor-open", "--system-root", "/it's \"x\""}), standIn,
         "velqor-ut2k3.desktop sent ut2k3:// links from the Linux desktop to another system root, /it's \"x\"; now it "
         "sends them to this system root, /home/me/root."},
        {"the stand-in's, then a patch under Wine", entryFor(standIn.command), wine,
         "velqor-ut2k3.desktop sent ut2k3:// links from the Linux desktop to another system root, /home/me/root; now it "
         "sends them to this Wine prefix, /home/me/.wine."},
        {"the same prefix", entryFor(wine.command), wine, ""},
        {"the same root, velqor-open moved", entryFor({"/usr/bin/velqor-open", "--system-root", "/home/me/root"}),
         standIn, ""},
        {"an entry of another program", entryFor({"/usr/bin/other", "--open"}), wine, ""},
        {"Exec only in another group", "[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=/bin/sh /p/velqor-ut2k3.sh %u\n",
         wine, ""},
    };
    for (const auto& c : cases) {
        MemoryFiles files;
        files.files["/h/apps/velqor-ut2k3.desktop"] = c.entry;
        EXPECT_EQ(desktop::Register(files, places, "ut2k3", c.handler), c.note) << c.name;
        // The old entry decides the note and nothing else; it is replaced in each of these cases,
        // even where it ran another program.
        EXPECT_EQ(files.files["/h/apps/velqor-ut2k3.desktop"], desktop::EntryText("ut2k3", c.handler.command)) << c.name;
    }

    // With a default replaced as well: both, this one first.
    MemoryFiles files;
    // Here both sources of a note apply. The two texts are joined by an empty line, and neither
    // hides the other.
    files.files["/h/apps/velqor-ut2k3.desktop"] = entryFor({"/bin/sh", "/old/velqor-ut2k3.sh"});
    files.files[places.mimeapps] = "[Default Applications]\nx-scheme-handler/ut2k3=old.desktop;\n";
    EXPECT_EQ(desktop::Register(files, places, "ut2k3", wine),
              "velqor-ut2k3.desktop sent ut2k3:// links from the Linux desktop to another Wine prefix, /old; now it "
              "sends them to this Wine prefix, /home/me/.wine.\n\nThe Linux desktop opened ut2k3 links with "
              "old.desktop; now Velqor does, and old.desktop stays listed after it in /h/config/mimeapps.list.");
}

// The lines of xdg-open that decide what its generic mode makes of a link, as
// xdg-utils 1.1.3 (Debian 12) and 1.2.1 (Debian 13) have them.
const std::string xdgOpen113 =
    "#!/bin/sh\n"
    "            --version)\n"
    "            echo \"xdg-open 1.1.3\"\n"
    "is_file_url_or_path()\n{\n"
    "    if echo \"$1\" | grep -q '^file://' \\\n"
    "            || ! echo \"$1\" | egrep -q '^[[:alpha:]+\\.\\-]+:'; then\n";
// What matters is [:digit:] in the second bracket, which the older pattern lacks. With it ut2k3:
// matches as a scheme; without it the match breaks off at the 2 before reaching the colon, and the
// link is taken for a file name. The pattern also sits in a function of its own here, so it cannot
// be looked for at one fixed place.
const std::string xdgOpen121 =
    "#!/bin/sh\n"
    "            echo \"xdg-open 1.2.1\"\n"
    "has_url_scheme()\n{\n"
    "\techo \"$1\" | LC_ALL=C grep -Eq '^[[:alpha:]][[:alpha:][:digit:]+\\.\\-]*:'\n}\n"
    "is_file_url_or_path()\n{\n"
    "    if echo \"$1\" | grep -q '^file://' || ! has_url_scheme \"$1\" ; then\n";

// What an xdg-open script's generic mode makes of a scheme, read from its own
// pattern: 1.1.3 takes a scheme with a digit for a file name, 1.2.1 does not;
// a pattern written otherwise is read as the C locale's grep reads it, and one
// that cannot be read, or no pattern, tells nothing.
TEST(DesktopEntry, GenericXdgOpenReadsTheScriptsOwnPattern) {
    using R = desktop::GenericReading;
    // Wraps a pattern in a minimal script without a version line, which is why the rows built with
    // it expect an empty version.
    auto script = [](const std::string& pattern) { return "x() { echo \"$1\" | grep -Eq '" + pattern + "'; }\n"; };
    // The pattern is worked through against the scheme and its colon. With
    // ^[[:alpha:]][[:alnum:]]?: at most two characters may come before the colon, so the five of
    // ut2k3 do not fit and the result is FileName. In the last pattern the bracket is not closed,
    // so it cannot be read. Unknown is a result of its own because a wrong guess would put a false
    // statement into Register's note.
    const struct {
        std::string script, scheme;
        R::Kind kind;
        std::string version;
    } cases[] = {
        {xdgOpen113, "ut2k3", R::FileName, "1.1.3"},
        {xdgOpen113, "unreal", R::Link, "1.1.3"},
        {xdgOpen121, "ut2k3", R::Link, "1.2.1"},
        {xdgOpen121, "unreal", R::Link, "1.2.1"},
        {script("^[a-zA-Z][a-zA-Z0-9+.-]*:"), "ut2k3", R::Link, ""},
        {script("^[a-zA-Z][a-zA-Z+.-]*:"), "ut2k3", R::FileName, ""},
        {script("^[[:alpha:]][^:/]*:"), "ut2k3", R::Link, ""},
        {script("^[[:alpha:]][[:alnum:]]?:"), "ut2k3", R::FileName, ""},
        {script("^[[:alpha:]][[:alnum:]]*\\:"), "ut2k3", R::Link, ""},
        // Alternatives, groups and classes it does not know: not guessed at.
        {script("^[[:alpha:]]([[:alnum:]]|-)*:"), "ut2k3", R::Unknown, ""},
        {script("^[[:alpha:]][[:xdigit:]]*:"), "ut2k3", R::Unknown, ""},
        {script("^[[:alpha:]][[:alnum:]*:"), "ut2k3", R::Unknown, ""},
        {"#!/bin/sh\nexec handlr open \"$@\"\n", "ut2k3", R::Unknown, ""},
        {"", "ut2k3", R::Unknown, ""},
    };
    for (const auto& c : cases) {
        // The kind and the version are found independently: a script without a version line can
        // still be classified.
        const R reading = desktop::GenericXdgOpenReads(c.script, c.scheme);
        EXPECT_EQ(reading.kind, c.kind) << c.scheme << " in " << c.script;
        EXPECT_EQ(reading.version, c.version) << c.script;
    }
}

// Where xdg-open detects no desktop, the note says which links Chromium cannot
// open there and what opens them, as the xdg-open found shows: a scheme it
// takes for a file name, or an Exec path that needs quoting (no version reads
// quotes). Elsewhere, for links that work there, and where no xdg-open was
// found or its generic mode cannot be told, nothing.
TEST(DesktopEntry, RegisterSaysWhatGenericXdgOpenCannotOpen) {
    const std::string opening = "xdg-open finds no desktop in this session (XDG_CURRENT_DESKTOP names none), so ";
    const std::string instead = " Firefox opens them, and so does Chromium under a desktop that xdg-open detects, "
                                "such as GNOME, KDE or Xfce.";
    const std::string digit = opening + "Chromium cannot open ut2k3:// links here: /usr/bin/xdg-open (xdg-utils "
                                        "1.1.3) takes them for file names." + instead;
    // The @ holds the place of the scheme, because this text is expected for ut2k3 as well as for
    // unreal.
    const std::string quoting = opening + "Chromium cannot open @:// links here: xdg-open cannot read the path "
                                          "/opt/my games/velqor-open, which needs quoting." + instead;
    // Works on a copy, so the template keeps its @ for the next row. The return type is deduced as
    // a string by value, so the caller gets a copy and no reference to the local text.
    auto quotingFor = [&](const std::string& scheme) {
        std::string text = quoting;
        return text.replace(text.find('@'), 1, scheme);
    };
    const std::vector<std::string> blank = {"/opt/my games/velqor-open", "--system-root", "/r"};
    // Here the program path is plain and an argument needs the quotes. The note must then name
    // /it's, the part that cannot be read, and not the program.
    const std::vector<std::string> quote = {"/opt/velqor-open", "--system-root", "/it's"};
    const std::string none;
    // Where both obstacles apply, as for ut2k3 under 1.1.3 with a blank in the path, the scheme's
    // note is given alone. The script member is a reference; the row that passes a literal binds
    // it to a temporary string, which lives as long as the array because the array is initialized
    // with braces.
    const struct {
        const char* scheme;
        bool generic;
        const std::string& script;
        std::vector<std::string> command;
        std::string list, note;
    } cases[] = {
        {"ut2k3", true, xdgOpen113, command, "", digit},
        {"ut2k3", false, xdgOpen113, command, "", ""},
        {"ut2k3", true, xdgOpen113, blank, "", digit},
        {"unreal", true, xdgOpen113, command, "", ""},
        {"unreal", true, xdgOpen113, blank, "", quotingFor("unreal")},
        {"unreal", true, xdgOpen113, quote, "",
         opening + "Chromium cannot open unreal:// links here: xdg-open cannot read the path /it's, which needs "
                   "quoting." + instead},
        {"unreal", false, xdgOpen113, blank, "", ""},
        {"ut2k3", true, xdgOpen113, command, "[Default Applications]\nx-scheme-handler/ut2k3=old.desktop;\n",
         "The Linux desktop opened ut2k3 links with old.desktop; now Velqor does, and old.desktop stays listed "
         "after it in /h/config/mimeapps.list.\n\n" + digit},
        // 1.2.1 opens ut2k3 links there; quoting it still cannot read.
        {"ut2k3", true, xdgOpen121, command, "", ""},
        {"ut2k3", true, xdgOpen121, blank, "", quotingFor("ut2k3")},
        {"unreal", true, xdgOpen121, blank, "", quotingFor("unreal")},
        // No xdg-open, or one whose generic mode cannot be told.
        {"ut2k3", true, none, blank, "", ""},
        {"ut2k3", true, "#!/bin/sh\nexec handlr open \"$@\"\n", blank, "", ""},
    };
    for (const auto& c : cases) {
        MemoryFiles files;
        if (!c.list.empty()) files.files[places.mimeapps] = c.list;
        if (!c.script.empty()) files.files["/usr/bin/xdg-open"] = c.script;
        desktop::Places where = places;
        where.genericXdgOpen = c.generic;
        where.xdgOpen = c.script.empty() ? "" : "/usr/bin/xdg-open";
        // An empty script means that no xdg-open was found. The path is then empty too, and even a
        // command that needs quoting gives no note.
        EXPECT_EQ(desktop::Register(files, where, c.scheme, desktop::Handler{c.command, "", ""}), c.note)
            << c.scheme << (c.generic ? " generic " : " ") << c.command[0] << " " << c.script.substr(0, 40);
        // These notes are information and not failures: the entry is written in each row, also
        // where Chromium cannot use it.
        EXPECT_EQ(files.files.count("/h/apps/velqor-" + std::string(c.scheme) + ".desktop"), 1u) << c.scheme;
    }
    // An xdg-open that cannot be read: nothing said of it.
    MemoryFiles files;
    // Unlike an unreadable mimeapps.list, this failure does not stop the registration, since the
    // script is read just to word a note. The handler would need quoting, so silence here shows
    // that an unreadable script suppresses that note as well.
    files.failRead["/usr/bin/xdg-open"] = "Permission denied";
    desktop::Places where = places;
    where.genericXdgOpen = true;
    where.xdgOpen = "/usr/bin/xdg-open";
    EXPECT_EQ(desktop::Register(files, where, "ut2k3", desktop::Handler{blank, "", ""}), "");
}

// A failure stops the registration where it happened and says so; a
// mimeapps.list that could not be read is never written over.
TEST(DesktopEntry, RegisterFailuresAreReportedAndLoseNothing) {
    const std::string prefix = "Could not register ut2k3 links with the Linux desktop: ";
    const std::string list = places.mimeapps;
    // The expected log shows where each run stops. Rows with an empty log are refused before any
    // file is touched: missing places, a path ExecPathProblem objects to, or a program without an
    // absolute path. Control characters are shown as \x01 or \x0a, so that the note itself stays
    // on one line. The last two members have defaults, so only the rows about special files need
    // to set them.
    const struct {
        const char* name;
        std::map<std::string, std::string> failRead, failWrite;
        desktop::Places places;
        std::vector<std::string> command;
        std::string note;
        std::vector<std::string> log;
        bool regular = true, readOnly = false;
    } cases[] = {
        {"entry not written", {}, {{"/h/apps/velqor-ut2k3.desktop", "Permission denied"}}, places, command,
         prefix + "could not write /h/apps/velqor-ut2k3.desktop: Permission denied",
         {"read " + list, "read /h/apps/velqor-ut2k3.desktop", "write /h/apps/velqor-ut2k3.desktop"}},
        {"list unreadable", {{list, "Input/output error"}}, {}, places, command,
         prefix + "could not read /h/config/mimeapps.list: Input/output error", {"read " + list}},
        {"list not written", {}, {{list, "No space left on device"}}, places, command,
         prefix + "could not write /h/config/mimeapps.list: No space left on device",
         {"read " + list, "read /h/apps/velqor-ut2k3.desktop", "write /h/apps/velqor-ut2k3.desktop", "write through a link " + list}},
        {"no home", {}, {}, desktop::Places{}, command, prefix + "no home folder is set (HOME).", {}},
        {"a path that is not UTF-8", {}, {}, places, {"/opt/g\xe4mes/velqor-open"},
         prefix + "the path /opt/g\xe4mes/velqor-open is not UTF-8 text.", {}},
        {"a control character in the program's path", {}, {}, places, {"/opt/a\x01" "b/velqor-open"},
         prefix + "the path /opt/a\\x01b/velqor-open holds a control character, which a desktop entry's Exec "
                  "cannot carry.", {}},
        {"a line break in an argument", {}, {}, places, {"/bin/opener", "/root\nx"},
         prefix + "the path /root\\x0ax holds a control character, which a desktop entry's Exec cannot carry.", {}},
        {"a percent sign", {}, {}, places, {"/bin/opener", "/100%/root"},
         prefix + "the path /100%/root holds a percent sign, which not every reader of a desktop entry's Exec "
                  "passes on as it is.", {}},
        {"a relative program", {}, {}, places, {"velqor-open"}, prefix + "no program to run for the links.", {}},
        {"list not a regular file (a FIFO)", {}, {}, places, command,
         prefix + "/h/config/mimeapps.list is not a regular file, so it was left as it is.", {"read " + list},
         false},
        {"list read-only", {}, {}, places, command,
         prefix + "/h/config/mimeapps.list is read-only, so it was left as it is.", {"read " + list}, true, true},
    };
    for (const auto& c : cases) {
        MemoryFiles files;
        // The list is stored under the shared places, also for the row whose own places are empty,
        // so the last check has a text to compare in each case.
        files.files[places.mimeapps] = "[Default Applications]\ntext/html=ff.desktop;\n";
        files.failRead = c.failRead;
        files.failWrite = c.failWrite;
        // This flag and the read-only one apply to all stored files, but the list is the first
        // file read and the run ends there, so the entry's state plays no part.
        files.regular = c.regular;
        files.readOnly = c.readOnly;
        EXPECT_EQ(desktop::Register(files, c.places, "ut2k3", desktop::Handler{c.command, "", ""}), c.note) << c.name;
        // Comparing the whole log shows that nothing follows the failed step. When the entry
        // cannot be written, the list is not touched, so no default points to an entry that was
        // not saved. When the list cannot be written, the entry written before it stays and no
        // refresh follows.
        EXPECT_EQ(files.log, c.log) << c.name;
        // Reads the map directly, so the row with a planned read failure can be checked as well.
        EXPECT_EQ(files.files[places.mimeapps], "[Default Applications]\ntext/html=ff.desktop;\n") << c.name;
    }
}

}  // namespace
