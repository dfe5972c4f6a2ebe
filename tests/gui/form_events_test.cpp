// The main window's life and events through FLTK's event handling: focus and
// Tab order, the status lines before the first show, one information window,
// closing and the end of the event loop, the web address handed on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
// After GoogleTest: X11 defines None, a name that GoogleTest uses.
#include <FL/fl_draw.H>

#include "gui_support.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "unix.h"
#include "widgets.h"

namespace {

// Also compared with the label's wrapped lines joined by one space each, so the text must keep
// single spaces between its words.
const char16_t description[] =
    u"Simple patch for the ut2k3 protocol,when you have both UT and UT2k3 installed on your pc,clicking a link "
    u"like unreal:// will start the last game installed of the two in order of time.the patch will edit a few "
    u"lines in the ut2003.ini, restore the old ut url protocol and create a new protocol for ut2k3 ( ut2k3:// )";

// Closes the one information window when a test leaves it open.
struct InformationWindow {
    // Runs as well when a failed ASSERT leaves the test early; TheForm2() is shared, so a window
    // left open would carry over into the next test.
    ~InformationWindow() {
        if (TheForm2().Loaded()) gui::CloseBox(gui::WindowOf(TheForm2()));
    }
};

TEST(MainWindow, FocusStartsOnPatchAndTabWalksTheTabIndexOrder) {
    Form1 form;
    form.Show();
    Fl_Window* window = gui::WindowOf(form);
    EXPECT_EQ(Fl::focus(), gui::Control(form, "make"));

    // Focus starts on "make", so five Tabs visit the other controls and the sixth wraps round to
    // "make" again.
    const char* forward[] = {"pathut", "pathut2k3", "pathutgo", "pathut2k3go", "info", "make"};
    for (const char* name : forward) {
        gui::Key(window, FL_Tab);
        EXPECT_EQ(Fl::focus(), gui::Control(form, name)) << "Tab to " << name;
    }
    // Starts from "make", where the forward walk ended: the first Shift+Tab must wrap to "info",
    // the last stop of the forward order.
    const char* backward[] = {"info", "pathut2k3go", "pathutgo", "pathut2k3", "pathut", "make"};
    for (const char* name : backward) {
        gui::Key(window, FL_Tab, FL_SHIFT);
        EXPECT_EQ(Fl::focus(), gui::Control(form, name)) << "Shift+Tab to " << name;
    }
}

TEST(MainWindow, TypedTextReachesTheBoxAndTabLeavesIt) {
    Form1 form;
    form.Show();
    Fl_Window* window = gui::WindowOf(form);
    gui::Key(window, FL_Tab);  // to pathut, its text selected
    // The first character replaces the selected text, so the box ends up with exactly what was
    // typed, outer spaces included.
    for (char c : std::string(" d:\\x\\ ")) gui::Key(window, c);
    EXPECT_EQ(form.Text("pathut"), u" d:\\x\\ ");
    gui::Key(window, FL_Tab);
    EXPECT_EQ(Fl::focus(), gui::Control(form, "pathut2k3"));
}

// Records what the window looked like while it loaded.
class ProbeForm1 : public Form1 {
public:
    // The base Load runs first, so the caption read afterwards is the one it has just set.
    void Load() override {
        Form1::Load();
        shownAtLoad = gui::WindowOf(*this)->shown();
        captionAtLoad = Text("statunreal");
    }
    // Starts as true so that the test's EXPECT_FALSE also fails if Load never ran.
    bool shownAtLoad = true;
    std::u16string captionAtLoad;
};

TEST(MainWindow, StatusLinesAreSetBeforeTheFirstShow) {
    sys::HKey key = 0;
    ASSERT_EQ(sys::RegCreateKeyA(sys::hkeyClassesRoot, "unreal\\Shell\\open\\command", &key), 0);
    const char command[] = "c:\\ut2003\\System\\UT2003.exe \"%1\"";
    // sizeof counts the closing NUL, which belongs to the data of a string value.
    ASSERT_EQ(sys::RegSetValueExA(key, "", 0, sys::regSz, reinterpret_cast<const unsigned char*>(command),
                                  sizeof command),
              0);
    sys::RegCloseKey(key);

    ProbeForm1 form;
    form.Show();
    EXPECT_FALSE(form.shownAtLoad);
    EXPECT_EQ(form.captionAtLoad, u"unreal:// = UT2003.exe");
    EXPECT_TRUE(gui::WindowOf(form)->shown());
    EXPECT_EQ(form.Text("statunreal"), u"unreal:// = UT2003.exe");
    EXPECT_EQ(form.Text("statut2k3"), u"ut2k3:// = NOTHING");
    EXPECT_EQ(form.Text("pathut"), u"c:\\unrealtournament");
    EXPECT_EQ(form.Text("pathut2k3"), u"c:\\ut2003");
}

TEST(MainWindow, EscapeLeavesTheWindowOpenAndTheCloseBoxUnloadsIt) {
    Form1 form;
    form.Show();
    Fl_Window* window = gui::WindowOf(form);
    // FLTK by default treats Escape as a request to close the window, so staying open has to be
    // checked.
    gui::Key(window, FL_Escape);
    EXPECT_TRUE(form.Loaded());
    EXPECT_TRUE(window->shown());

    // Differs from the layout's text, so that finding the layout's text after the second Show
    // proves a fresh load.
    form.SetText("pathut", u"typed");
    gui::CloseBox(window);
    EXPECT_FALSE(form.Loaded());
    // Shown again, it loads anew from its layout.
    form.Show();
    EXPECT_EQ(form.Text("pathut"), u"c:\\unrealtournament");
}

TEST(InformationWindow, InfoShowsOneWindowWithTheDescriptionComposedOnce) {
    InformationWindow cleanup;
    Form1 form;
    form.Show();
    // The second click of a round must reuse the open window, and the second round loads it again
    // after a close. A description appended to on each click or load would come out longer than
    // the expected text.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        gui::Click(gui::Control(form, "info"));
        gui::Click(gui::Control(form, "info"));
        ASSERT_TRUE(TheForm2().Loaded());
        int shown = 0;
        for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
            if (std::string(window->label()) == "Information") ++shown;
        }
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(TheForm2().Text("Label1"), description);
        EXPECT_EQ(TheForm2().Text("Label3"), u"V. 1.0");
        EXPECT_EQ(TheForm2().Text("Label2"), makerAddress);
        gui::CloseBox(gui::WindowOf(TheForm2()));
        EXPECT_FALSE(TheForm2().Loaded());
    }
}

TEST(InformationWindow, DescriptionFitsItsLabel) {
    InformationWindow cleanup;
    TheForm2().Show();
    auto* label = static_cast<unixsys::Label*>(gui::Control(TheForm2(), "Label1"));
    std::vector<std::string> lines = label->Lines();
    // fl_height() measures the font set last, so the label's size has to be set before the lines
    // are measured.
    fl_font(FL_HELVETICA, label->labelsize());
    EXPECT_GT(lines.size(), 1u);
    EXPECT_LE(static_cast<int>(lines.size()) * fl_height(), label->h());
    std::string joined;
    // Wrapping drops the space at each break; putting one back must give the whole description,
    // which shows that no word was lost or cut in two.
    for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(unixsys::Utf16(joined), description);
}

TEST(EventLoop, EndsWhenTheLastWindowClosesNotBefore) {
    InformationWindow cleanup;
    auto* form = new Form1();
    form->Show();
    gui::Click(gui::Control(*form, "info"));
    ASSERT_TRUE(TheForm2().Loaded());

    bool runningAfterMainClosed = false;
    // Runs first, having no delay, while the information window is still open. Were the loop to
    // end with the main window, the callback due at 0.3 would not run and the flag would stay
    // false.
    gui::Later([&] { gui::CloseBox(gui::WindowOf(*form)); });
    gui::Later([&] {
        runningAfterMainClosed = !form->Loaded() && TheForm2().Loaded();
        gui::CloseBox(gui::WindowOf(TheForm2()));
    }, 0.3);
    unixsys::RunEventLoop();
    EXPECT_TRUE(runningAfterMainClosed);
    EXPECT_FALSE(TheForm2().Loaded());
    EXPECT_TRUE(unixsys::LoadedForms().empty());
    // Deleted only after LoadedForms() was checked, so the empty list comes from closing the
    // windows and not from the destructor.
    delete form;
}

// A fake xdg-open that logs its argument, first on PATH.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = gui::Root() + "/bin";
        log_ = gui::Root() + "/opened.log";
        std::filesystem::create_directories(bin_);
        std::ofstream script(bin_ + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log_ << "'\n";
        // Written out and closed before use: Linux refuses to execute a file that is still open
        // for writing.
        script.close();
        std::filesystem::permissions(bin_ + "/xdg-open", std::filesystem::perms::owner_all);
        setenv("PATH", (bin_ + ":" + getenv("PATH")).c_str(), 1);
    }
    // Gives an empty string as long as the script has not run and there is no log.
    std::string Opened() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string bin_, log_;
};

TEST_F(FakeOpener, EachClickOnTheAddressOpensItOnceAndLeavesNoProcessBehind) {
    InformationWindow cleanup;
    TheForm2().Show();
    const std::string address = unixsys::Utf8(makerAddress);
    // Clicks on the other two labels must open nothing: the log may hold just the two lines from
    // Label2.
    gui::Click(gui::Control(TheForm2(), "Label1"));
    gui::Click(gui::Control(TheForm2(), "Label3"));
    gui::Click(gui::Control(TheForm2(), "Label2"));
    gui::Click(gui::Control(TheForm2(), "Label2"));
    // The script runs in a process of its own, so its lines can arrive after the clicks return.
    ASSERT_TRUE(gui::RunUntil([&] { return Opened() == address + "\n" + address + "\n"; })) << Opened();
    // With -1 and ECHILD the test has no child at all; 0 would mean one still running, and a
    // process id one that had ended unreaped.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(TheForm2().Loaded());
}

// The shell hands the file on at once; when xdg-open is missing or fails, a
// message box says so once it has ended.
TEST(ShellExecute, HandsOverAtOnceAndSaysWhenNothingCanOpenTheFile) {
    // A browser refuses to run as root: the player is told so.
    const std::string asRoot = geteuid() == 0 ? " Velqor runs as root here, and web browsers such as Chromium do not "
                                                "run as root: open the address as another user."
                                              : "";
    struct Case {
        const char* opener;  // the xdg-open script on PATH, or none
        std::string why;
    } const cases[] = {
        {nullptr, "xdg-open, the desktop's opener (Debian package xdg-utils), is not installed."},
        {"exit 1", "xdg-open could not read it (its status 1)."},
        {"exit 2", "xdg-open found no such file (its status 2)."},
        {"exit 3", "xdg-open found no program for it: no web browser or desktop is set up."},
        {"exit 4", "the program that xdg-open started for it failed (xdg-open's status 4)." + asRoot},
        {"exit 9", "xdg-open ended with status 9."},
    };
    const std::string path = getenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The case's index in the array, 0 to 5, gives each its own folder, so opener-0 holds no
        // script.
        const std::string bin = gui::Root() + "/opener-" + std::to_string(&c - cases);
        std::filesystem::create_directories(bin);
        if (c.opener) {
            std::ofstream(bin + "/xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
            std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        }
        // PATH is this folder alone, which hides an installed xdg-open. The scripts still run, as
        // /bin/sh is named in full and exit is built into the shell.
        setenv("PATH", bin.c_str(), 1);
        std::string shown;
        // Set up before the call that leads to the box. It writes to the local "shown", so the
        // round waits below until the box has gone.
        gui::WhenModal([&](Fl_Window* box) {
            for (int i = 0; i < box->children(); ++i) {
                if (auto* label = dynamic_cast<unixsys::Label*>(box->child(i))) shown = label->text();
            }
            gui::Key(box, FL_Enter);
        });
        // Above 32 means success by ShellExecute's convention, expected even where xdg-open is
        // missing or fails: that is told later, by the box.
        EXPECT_GT(sys::ShellExecuteA(0, "Open", "https://example.invalid/", nullptr, nullptr, 0), 32);
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a process of the hand-over is left to reap";
        setenv("PATH", path.c_str(), 1);
        EXPECT_TRUE(gui::RunUntil([&] { return !shown.empty() && !Fl::modal(); }));
        EXPECT_EQ(shown, std::string("Cannot open https://example.invalid/: ") + c.why);
    }
    // An empty name is refused at once with 2, the code for a file not found.
    EXPECT_EQ(sys::ShellExecuteA(0, "Open", "", nullptr, nullptr, 0), 2);
}

}  // namespace
