// The folder picker on the shell's real dialog: the program's callback,
// called through the platform's trampoline, preselects the start folder.
#include "dialogs.h"

#include <gtest/gtest.h>

#include <thread>

#include "ui/Form1.h"
#include "ui/Module2.h"

namespace {

class Picker : public testing::Test {
protected:
    void SetUp() override {
        // A folder that the shell has known for long: under Wine, the dialog
        // cannot select a folder that its own process has just created.
        char system[MAX_PATH] = "";
        GetSystemDirectoryA(system, MAX_PATH);
        start = sys::FromAnsi(system);
    }

    // Opens the picker from the main window and answers it with the command.
    // An error is a failure that names it: the answering thread is joined
    // first (a thread left running would end the program without a word).
    std::u16string PickAndAnswer(const std::u16string& startFolder, WPARAM command) {
        std::thread user([&] { seen = dialogs::WaitAndClose(GetCurrentProcessId(), command); });
        std::u16string result;
        try {
            result = Module2::BrowseForFolder(window, u"Select A Destination Folder", startFolder);
        } catch (const sys::Error& error) {
            ADD_FAILURE() << "BrowseForFolder raised error " << error.Number() << ": " << sys::ToAnsi(error.Message());
        } catch (...) {
            ADD_FAILURE() << "BrowseForFolder raised an exception";
        }
        user.join();
        return result;
    }

    Form1 window;
    std::u16string start;
    dialogs::Seen seen;
};

TEST_F(Picker, OkReturnsThePreselectedStartFolder) {
    EXPECT_EQ(PickAndAnswer(start, IDOK), start);
    EXPECT_TRUE(seen.found);
}

TEST_F(Picker, CancelReturnsTheEmptyText) {
    EXPECT_EQ(PickAndAnswer(start, IDCANCEL), u"");
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(Module2::browseStartPath, start + u'\0');
}

}  // namespace
