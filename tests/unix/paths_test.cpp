#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "unix.h"

namespace {

class Paths : public testing::Test {
protected:
    void SetUp() override {
        testfiles::FreshFolder();
        root = unixsys::SystemRoot();
        mkdir((root + "/drive_c/Games").c_str(), 0755);
        mkdir((root + "/drive_c/Games/UT2003").c_str(), 0755);
        mkdir((root + "/drive_c/Games/UT2003/System").c_str(), 0755);
        std::ofstream(root + "/drive_c/Games/UT2003/System/UT2003.exe") << "x";
        mkdir((root + "/drive_c/CAF\xC3\x89").c_str(), 0755);  // "CAFÉ" in UTF-8
    }
    std::string root;
};

}  // namespace

// Windows paths onto the root: drive letters, either slash, names in any case.
TEST_F(Paths, WindowsToHost) {
    struct Case {
        const char* windows;
        std::string host;  // relative to the root unless it starts with '/'
    } cases[] = {
        {"c:\\games\\ut2003\\system\\ut2003.EXE", "drive_c/Games/UT2003/System/UT2003.exe"},
        {"C:/GAMES/ut2003/System", "drive_c/Games/UT2003/System"},
        {"c:\\games\\\\ut2003\\", "drive_c/Games/UT2003"},
        {"c:\\games\\new\\file.txt", "drive_c/Games/new/file.txt"},
        {"c:\\games\\.\\ut2003\\..\\UT2003", "drive_c/Games/UT2003"},
        {"c:\\..\\..\\games", "drive_c/Games"},
        {"c:", "drive_c"},
        {"c:\\", "drive_c"},
        {"\\games", "drive_c/Games"},
        {"c:\\caf\xE9", "drive_c/CAF\xC3\x89"},  // "café" in Windows-1252 matches "CAFÉ"
        // As Windows reads them: one closing dot of a folder dropped, every
        // closing dot and blank of the last name; \\?\ takes the rest as it stands.
        {"c:\\games.\\ut2003.\\system\\ut2003.exe. .", "drive_c/Games/UT2003/System/UT2003.exe"},
        {"c:\\games\\ut2003...", "drive_c/Games/UT2003"},
        {"\\\\?\\c:\\games\\ut2003\\System", "drive_c/Games/UT2003/System"},
        {"\\\\?\\c:\\games.\\ut2003", "drive_c/games./ut2003"},
        // ".", ".." and a slash, which Windows refuses after \\?\, never lead
        // out of the drive.
        {"\\\\?\\c:\\..\\..\\games", "drive_c/Games"},
        {"\\\\?\\c:\\games/../../ut2003./.", "drive_c/ut2003."},
        {"z:\\tmp", "/tmp"},
        {"Z:\\", "/"},
        {"z:\\..", "/"},
    };
    for (const Case& c : cases) {
        std::string expected = c.host[0] == '/' ? c.host : root + "/" + c.host;
        EXPECT_EQ(unixsys::HostPath(c.windows), expected) << c.windows;
    }
    // A path is a C string to the system: it ends at its first NUL, so a ".."
    // before the NUL stays within the drive and nothing after it counts.
    using namespace std::string_literals;
    EXPECT_EQ(unixsys::HostPath("c:\\..\0\\x"s), root + "/drive_c");
    EXPECT_EQ(unixsys::HostPath("c:\\games\0\\..\\..\\x"s), root + "/drive_c/Games");
}

TEST_F(Paths, HostToWindows) {
    EXPECT_EQ(unixsys::WindowsPath(root + "/drive_c/Games/UT2003"), u"c:\\Games\\UT2003");
    EXPECT_EQ(unixsys::WindowsPath(root + "/drive_c"), u"c:\\");
    EXPECT_EQ(unixsys::WindowsPath("/usr/bin"), u"z:\\usr\\bin");
    EXPECT_EQ(unixsys::WindowsPath("/"), u"z:\\");
    // The root itself lies beside the drives, in no drive of its own.
    std::string windows = "z:" + root;
    for (char& c : windows) if (c == '/') c = '\\';
    EXPECT_EQ(unixsys::WindowsPath(root), unixsys::Utf16(windows));
}

TEST(SystemRoot, ChosenByTheEnvironmentOrUnderXdgData) {
    const testsupport::TempFolder made("velqor-root");
    const std::string folder = made.Path();
    setenv("VELQOR_SYSTEM_ROOT", (std::string(folder) + "/chosen/").c_str(), 1);
    EXPECT_EQ(unixsys::SystemRoot(), std::string(folder) + "/chosen");
    struct stat st;
    EXPECT_EQ(stat((std::string(folder) + "/chosen/drive_c").c_str(), &st), 0) << "created on first use";
    EXPECT_EQ(unixsys::RegistryStorePath(), std::string(folder) + "/chosen/registry.db");

    unsetenv("VELQOR_SYSTEM_ROOT");
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    EXPECT_EQ(unixsys::SystemRoot(), std::string(folder) + "/velqor/system");
    unsetenv("XDG_DATA_HOME");
}

TEST(FoldCase, BeyondAscii) {
    EXPECT_EQ(unixsys::FoldCase(u"ut2k3\\Shell"), unixsys::FoldCase(u"UT2K3\\shell"));
    EXPECT_EQ(unixsys::FoldCase(u"\u00e9t\u00e9"), unixsys::FoldCase(u"\u00c9T\u00c9"));
    EXPECT_EQ(unixsys::FoldCase(u"\u0161\u0153\u00ff"), unixsys::FoldCase(u"\u0160\u0152\u0178"));
    EXPECT_NE(unixsys::FoldCase(u"e"), unixsys::FoldCase(u"\u00e9"));
}
