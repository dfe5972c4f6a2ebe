#include <gtest/gtest.h>

#include <map>

#include "desktop_entry.h"

namespace {

// Exec arguments as the Desktop Entry rules want them: quoted only for a
// reserved character, four backslashes for one inside quotes (Exec escape,
// then the string escape), a percent sign doubled.
TEST(DesktopEntry, ExecValueQuotesByTheRules) {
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
    for (const auto& c : cases) EXPECT_EQ(desktop::ExecValue(c.command), c.exec) << c.command[0];
}

// mimeapps.list after making Velqor's entry the default: every other line as
// it was, byte for byte, and the default before it kept behind it.
TEST(DesktopEntry, MimeAppsKeepsEveryOtherLine) {
    const std::string ours = "x-scheme-handler/ut2k3=velqor-ut2k3.desktop;";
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
        const desktop::MimeApps result = desktop::WithDefault(c.before, "ut2k3");
        EXPECT_EQ(result.text, c.after) << c.name;
        EXPECT_EQ(result.replaced, c.replaced) << c.name;
    }
}

// The base directory rules: XDG folders when absolute, else under the home folder.
TEST(DesktopEntry, PlacesFollowTheBaseDirectoryRules) {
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

// Files in memory, with failures on demand.
class MemoryFiles : public desktop::Files {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> failRead, failWrite;
    std::vector<std::string> log;

    desktop::FileText Read(const std::string& path) override {
        log.push_back("read " + path);
        desktop::FileText file;
        if (failRead.count(path)) file.failure = failRead[path];
        else if (files.count(path)) file.exists = true, file.text = files[path];
        return file;
    }
    std::string Write(const std::string& path, const std::string& text) override {
        log.push_back("write " + path);
        if (failWrite.count(path)) return failWrite[path];
        files[path] = text;
        return {};
    }
    void RefreshDatabase(const std::string& folder) override { log.push_back("refresh " + folder); }
};

const desktop::Places places = {"/h/apps", "/h/config/mimeapps.list"};
const std::vector<std::string> command = {"/bin/opener"};

TEST(DesktopEntry, RegisterWritesTheEntryThenTheDefault) {
    MemoryFiles files;
    files.files[places.mimeapps] = "[Default Applications]\nx-scheme-handler/ut2k3=old.desktop;\n";
    const std::string note = desktop::Register(files, places, "ut2k3", command);
    EXPECT_EQ(files.log, (std::vector<std::string>{"write /h/apps/velqor-ut2k3.desktop", "read " + places.mimeapps,
                                                   "write " + places.mimeapps, "refresh /h/apps"}));
    EXPECT_EQ(files.files["/h/apps/velqor-ut2k3.desktop"], desktop::EntryText("ut2k3", command));
    EXPECT_EQ(files.files[places.mimeapps],
              "[Default Applications]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;old.desktop;\n");
    EXPECT_EQ(note, "The Linux desktop opened ut2k3 links with old.desktop; now Velqor does, and old.desktop "
                    "stays listed after it in /h/config/mimeapps.list.");

    // Again: nothing replaced, mimeapps.list not rewritten.
    files.log.clear();
    EXPECT_EQ(desktop::Register(files, places, "ut2k3", command), "");
    EXPECT_EQ(files.log, (std::vector<std::string>{"write /h/apps/velqor-ut2k3.desktop", "read " + places.mimeapps,
                                                   "refresh /h/apps"}));
}

// A failure stops the registration where it happened and says so; a
// mimeapps.list that could not be read is never written over.
TEST(DesktopEntry, RegisterFailuresAreReportedAndLoseNothing) {
    const std::string prefix = "Could not register ut2k3 links with the Linux desktop: ";
    const struct {
        const char* name;
        std::map<std::string, std::string> failRead, failWrite;
        desktop::Places places;
        std::vector<std::string> command;
        std::string note;
        std::vector<std::string> log;
    } cases[] = {
        {"entry not written", {}, {{"/h/apps/velqor-ut2k3.desktop", "Permission denied"}}, places, command,
         prefix + "could not write /h/apps/velqor-ut2k3.desktop: Permission denied",
         {"write /h/apps/velqor-ut2k3.desktop"}},
        {"list unreadable", {{places.mimeapps, "Input/output error"}}, {}, places, command,
         prefix + "could not read /h/config/mimeapps.list: Input/output error",
         {"write /h/apps/velqor-ut2k3.desktop", "read /h/config/mimeapps.list"}},
        {"list not written", {}, {{places.mimeapps, "No space left on device"}}, places, command,
         prefix + "could not write /h/config/mimeapps.list: No space left on device",
         {"write /h/apps/velqor-ut2k3.desktop", "read /h/config/mimeapps.list", "write /h/config/mimeapps.list"}},
        {"no home", {}, {}, desktop::Places{}, command, prefix + "no home folder is set (HOME).", {}},
        {"a path that is not UTF-8", {}, {}, places, {"/opt/g\xe4mes/velqor-open"},
         prefix + "the path /opt/g\xe4mes/velqor-open is not UTF-8 text.", {}},
    };
    for (const auto& c : cases) {
        MemoryFiles files;
        files.files[places.mimeapps] = "[Default Applications]\ntext/html=ff.desktop;\n";
        files.failRead = c.failRead;
        files.failWrite = c.failWrite;
        EXPECT_EQ(desktop::Register(files, c.places, "ut2k3", c.command), c.note) << c.name;
        EXPECT_EQ(files.log, c.log) << c.name;
        EXPECT_EQ(files.files[places.mimeapps], "[Default Applications]\ntext/html=ff.desktop;\n") << c.name;
    }
}

}  // namespace
