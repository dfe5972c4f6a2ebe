// The stand-in's registration with the desktop, on real files in a throwaway
// home: what it writes, and that a file it cannot write is a note, not an error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform.h"
#include "unix.h"
#include "unix/temp_root.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class StandInDesktop : public testing::Test {
protected:
    void SetUp() override {
        setenv("VELQOR_SYSTEM_ROOT", (home.Path() + "/system").c_str(), 1);
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
        // A desktop that xdg-open detects: no note of what its generic mode cannot open.
        setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    }
    std::string Note(const char16_t* scheme) {
        return unixsys::Utf8(sys::RegisterSchemeWithDesktop(scheme, u"c:\\ut2003\\system\\velqor.exe"));
    }
    TempRoot home;
};

TEST_F(StandInDesktop, EntryRunsVelqorOpenInThisSystemRoot) {
    ASSERT_EQ(Note(u"ut2k3"), "");
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string folder(self, static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/'));
    char root[4096];
    ASSERT_NE(realpath((home.Path() + "/system").c_str(), root), nullptr);
    const std::string entry = Read(home.Path() + "/data/applications/velqor-ut2k3.desktop");
    // velqor-open itself, the system root an argument: no env.
    EXPECT_NE(entry.find("\nExec=" + folder + "/velqor-open --system-root " + std::string(root) + " --from-desktop %u\n"),
              std::string::npos) << entry;
    EXPECT_EQ(Read(home.Path() + "/config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;\n");
}

// With no update-desktop-database on PATH, the patch adds its entry to the
// desktop database itself, keeping the lines that were there.
TEST_F(StandInDesktop, WithoutTheDatabaseToolTheCacheIsWritten) {
    const std::string apps = home.Path() + "/data/applications";
    mkdir((home.Path() + "/data").c_str(), 0755);
    mkdir(apps.c_str(), 0755);
    std::ofstream(apps + "/mimeinfo.cache") << "[MIME Cache]\ntext/html=firefox-esr.desktop;\n";
    const std::string path = std::getenv("PATH");
    setenv("PATH", (home.Path() + "/no-tools").c_str(), 1);
    const std::string note = Note(u"ut2k3");
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(note, "");
    EXPECT_EQ(Read(apps + "/mimeinfo.cache"),
              "[MIME Cache]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;\ntext/html=firefox-esr.desktop;\n");
}

// In a session where xdg-open detects no desktop, the note follows the
// xdg-open first on PATH, read from the real environment: 1.1.3 takes ut2k3
// for a file name, 1.2.1 opens it; without an xdg-open nothing is said.
TEST_F(StandInDesktop, WithoutADesktopTheNoteFollowsTheXdgOpenOnPath) {
    unsetenv("XDG_CURRENT_DESKTOP");
    for (const char* name : {"KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                             "LXQT_SESSION_CONFIG", "DESKTOP", "DESKTOP_SESSION"}) {
        unsetenv(name);
    }
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    const struct {
        const char* version;
        const char* pattern;
        bool note;
    } cases[] = {
        {"1.1.3", "^[[:alpha:]+\\.\\-]+:", true},
        {"1.2.1", "^[[:alpha:]][[:alpha:][:digit:]+\\.\\-]*:", false},
        {nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        const std::string bin = home.Path() + "/bin-" + (c.version ? c.version : "none");
        mkdir(bin.c_str(), 0755);
        if (c.version) {
            const std::string script = bin + "/xdg-open";
            std::ofstream(script) << "#!/bin/sh\n    echo \"xdg-open " << c.version << "\"\n"
                                  << "has_url_scheme() { echo \"$1\" | grep -Eq '" << c.pattern << "'; }\n";
            chmod(script.c_str(), 0755);
        }
        setenv("PATH", (c.version ? bin + ":" + path : bin).c_str(), 1);
        const std::string note = Note(u"ut2k3");
        const std::string expected = "xdg-open finds no desktop in this session (XDG_CURRENT_DESKTOP names none), "
                                     "so Chromium cannot open ut2k3:// links here: " + bin + "/xdg-open (xdg-utils " +
                                     (c.version ? c.version : "") + ") takes them for file names.";
        if (c.note) EXPECT_EQ(note.rfind(expected, 0), 0u) << note;
        else EXPECT_EQ(note, "") << (c.version ? c.version : "no xdg-open");
        EXPECT_EQ(Note(u"unreal"), "");
    }
    setenv("PATH", path.c_str(), 1);
}

// The desktop's folders in the way of the files: each failure is named in the
// note, and what was there stays.
TEST_F(StandInDesktop, FilesThatCannotBeWrittenAreNotes) {
    const std::string prefix = "Could not register ut2k3 links with the Linux desktop: ";
    mkdir((home.Path() + "/data").c_str(), 0755);
    std::ofstream(home.Path() + "/data/applications") << "a file, not a folder";
    EXPECT_EQ(Note(u"ut2k3"), prefix + "could not write " + home.Path() +
                                  "/data/applications/velqor-ut2k3.desktop: Not a directory");
    EXPECT_EQ(Read(home.Path() + "/data/applications"), "a file, not a folder");

    setenv("XDG_DATA_HOME", (home.Path() + "/data2").c_str(), 1);
    mkdir((home.Path() + "/config").c_str(), 0755);
    mkdir((home.Path() + "/config/mimeapps.list").c_str(), 0755);
    EXPECT_EQ(Note(u"ut2k3"), prefix + home.Path() + "/config/mimeapps.list is not a regular file, so it was left as it is.");

    rmdir((home.Path() + "/config/mimeapps.list").c_str());
    chmod((home.Path() + "/config").c_str(), 0555);
    const std::string note = Note(u"ut2k3");
    chmod((home.Path() + "/config").c_str(), 0755);
    // Root writes into a read-only folder all the same.
    if (geteuid() != 0) {
        EXPECT_EQ(note, prefix + "could not write " + home.Path() + "/config/mimeapps.list: Permission denied");
    }
}

// Run from a copy of this program elsewhere, with no velqor-open on PATH: the
// copy checks the note and that nothing was written; here its result counts.
TEST_F(StandInDesktop, WithoutVelqorOpenNothingIsWritten) {
    if (std::getenv("VELQOR_DESKTOP_ALONE")) {
        EXPECT_EQ(Note(u"ut2k3"), "Could not register ut2k3 links with the Linux desktop: velqor-open is neither "
                                  "beside velqor nor on PATH.");
        struct stat st;
        EXPECT_NE(stat((home.Path() + "/data/applications").c_str(), &st), 0);
        EXPECT_NE(stat((home.Path() + "/config/mimeapps.list").c_str(), &st), 0);
        return;
    }
    const std::string copy = home.Path() + "/alone";
    ASSERT_EQ(std::system(("cp /proc/" + std::to_string(getpid()) + "/exe '" + copy + "'").c_str()), 0);
    const std::string run = "VELQOR_DESKTOP_ALONE=1 PATH=/nonexistent '" + copy +
                            "' --gtest_filter=StandInDesktop.WithoutVelqorOpenNothingIsWritten > '" + home.Path() +
                            "/alone.out' 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << Read(home.Path() + "/alone.out");
}

}  // namespace
