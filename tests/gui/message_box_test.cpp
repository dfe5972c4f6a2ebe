// The message box closes by OK, Return, Space, Escape or its close box and
// is captioned "velqor"; the report of unhandled errors shows the message,
// then ends the program with a non-zero code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "failing_form.h"
#include "gui_support.h"
#include "unix.h"
#include "widgets.h"

namespace {

enum class Closing { OkClick, Return, Space, Escape, CloseBox };

struct Shown {
    bool seen = false;
    std::string caption, text;
    bool modal = false;
};

// The label and the button of the open box.
void Inspect(Fl_Window* box, Shown& shown) {
    shown.seen = true;
    shown.caption = box->label() ? box->label() : "";
    shown.modal = box->modal();
    for (int i = 0; i < box->children(); ++i) {
        if (auto* label = dynamic_cast<unixsys::Label*>(box->child(i))) shown.text = label->text();
    }
}

unixsys::PushButton* OkOf(Fl_Window* box) {
    for (int i = 0; i < box->children(); ++i) {
        if (auto* button = dynamic_cast<unixsys::PushButton*>(box->child(i))) return button;
    }
    return nullptr;
}

void CloseBy(Closing how) {
    Fl_Window* box = Fl::modal();
    if (!box) return;
    switch (how) {
    case Closing::OkClick: gui::Click(OkOf(box)); break;
    case Closing::Return: gui::Key(box, FL_Enter); break;
    case Closing::Space: gui::Key(box, ' '); break;
    case Closing::Escape: gui::Key(box, FL_Escape); break;
    case Closing::CloseBox: gui::CloseBox(box); break;
    }
}

std::string ClosingName(const ::testing::TestParamInfo<Closing>& info) {
    const char* names[] = {"OkClick", "Return", "Space", "Escape", "CloseBox"};
    return names[static_cast<int>(info.param)];
}

class MessageBoxClosing : public ::testing::TestWithParam<Closing> {};

TEST_P(MessageBoxClosing, ReturnsOnceClosed) {
    Shown shown;
    bool stillOpenAfterTab = false;
    gui::WhenModal([&](Fl_Window* box) {
        Inspect(box, shown);
        gui::Key(box, FL_Tab);  // Tab keeps the focus on OK
        stillOpenAfterTab = box->shown() && Fl::focus() == OkOf(box);
        CloseBy(GetParam());
    });
    sys::MsgBox(u"Well Done!");
    EXPECT_TRUE(shown.seen);
    EXPECT_EQ(shown.caption, "velqor");
    EXPECT_EQ(shown.text, "Well Done!");
    EXPECT_TRUE(shown.modal);
    EXPECT_TRUE(stillOpenAfterTab);
    EXPECT_EQ(Fl::modal(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, MessageBoxClosing,
                         ::testing::Values(Closing::OkClick, Closing::Return, Closing::Space, Closing::Escape,
                                           Closing::CloseBox),
                         ClosingName);

TEST(MessageBox, OtherKeysAndClicksOutsideOkLeaveItOpen) {
    bool openAfterKeys = false;
    gui::WhenModal([&](Fl_Window* box) {
        gui::Key(box, 'x');
        gui::ClickAt(box, 2, 2);
        openAfterKeys = box->shown();
        CloseBy(Closing::Return);
    });
    sys::MsgBox(u"A longer message that has to break into lines somewhere before it becomes too wide to read "
                u"comfortably on one line of a small box.");
    EXPECT_TRUE(openAfterKeys);
}

// Closes the report's box only when it shows the expected text; else ends
// with another code that the test sees.
void CloseReportShowing(const std::string& text) {
    gui::WhenModal([text](Fl_Window* box) {
        Shown shown;
        Inspect(box, shown);
        if (shown.text != text || shown.caption != "velqor") std::_Exit(3);
        CloseBy(Closing::Return);
    });
}

TEST(ReportDeathTest, ShowsTheMessageThenEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CloseReportShowing("Out of paper");
            sys::ReportUnhandledError(u"Out of paper");
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(ReportDeathTest, AnErrorLeavingAClickGoesToTheReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A click that fails as a platform call can.
            gui::FailingForm form([] { throw sys::Error(sys::errFileNotFound, u"File not found: c:\\x"); });
            form.Show();
            CloseReportShowing("File not found: c:\\x");
            gui::Click(gui::Control(form, "fail"));
            std::_Exit(4);  // not reached: the report ends the program
        },
        ::testing::ExitedWithCode(1), "");
}

// Whatever a click lets escape reaches the report with a message a user can
// read, not only the platform's own errors.
struct Escaping {
    const char* name;
    void (*raise)();
    const char* shown;
};

const Escaping escaping[] = {
    {"RuntimeError", [] { throw std::runtime_error("The disk is on fire"); }, "The disk is on fire"},
    {"OutOfMemory", [] { throw std::bad_alloc(); }, "Out of memory"},
    {"NotAnException", [] { throw 42; }, "Unexpected error"},
};

class ReportOfAClickDeathTest : public ::testing::TestWithParam<Escaping> {};

TEST_P(ReportOfAClickDeathTest, ShowsTheMessageThenEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gui::FailingForm form(GetParam().raise);
            form.Show();
            CloseReportShowing(GetParam().shown);
            gui::Click(gui::Control(form, "fail"));
            std::_Exit(4);  // not reached: the report ends the program
        },
        ::testing::ExitedWithCode(1), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReportOfAClickDeathTest, ::testing::ValuesIn(escaping),
                         [](const ::testing::TestParamInfo<Escaping>& info) { return std::string(info.param.name); });

}  // namespace
