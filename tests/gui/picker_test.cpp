// The "..." buttons through the stand-in's folder picker: it opens at the
// box's folder, its status line follows the selection, Cancel changes
// nothing, a picked folder replaces only its own box.
#include <gtest/gtest.h>

#include <functional>
#include <string>
// After GoogleTest: X11 defines None, a name that GoogleTest uses.

#include "gui_support.h"
#include "ui/Form1.h"
#include "ui/Module2.h"
#include "unix.h"
#include "folder_picker.h"

namespace {

using unixsys::FolderPicker;

// Acts inside the picker that a click is about to open, once it is ready.
void InPicker(std::function<void(FolderPicker&)> fn) {
    // Has to be called before the click that opens the picker, because that click returns only
    // after the dialog has closed. Current() is tested for null before ready() is asked.
    gui::When([] { return FolderPicker::Current() && FolderPicker::Current()->ready(); },
              [fn] { fn(*FolderPicker::Current()); });
}

std::string StatusOf(FolderPicker& picker) { return picker.status()->text(); }

// Each tree item carries its item list in user_data, and the shell call turns that into a path.
// The result is empty when nothing is selected.
std::string SelectedPath(FolderPicker& picker) {
    Fl_Tree_Item* item = picker.tree()->first_selected_item();
    if (!item) return "";
    char path[sys::maxPath] = "";
    sys::SHGetPathFromIDListA(reinterpret_cast<sys::ItemList>(item->user_data()), path);
    return path;
}

// Finds a shown item by its label under a parent item.
Fl_Tree_Item* ItemUnder(Fl_Tree_Item* parent, const char* label) {
    // Looks at direct children only and takes the first match. A null parent gives null, so
    // lookups can be nested without a check between them.
    for (int i = 0; parent && i < parent->children(); ++i) {
        if (std::string(parent->child(i)->label()) == label) return parent->child(i);
    }
    return nullptr;
}

void ClickItem(FolderPicker& picker, Fl_Tree_Item* item) {
    ASSERT_NE(item, nullptr);
    // An item's label position comes from the tree's last layout. Drawing first brings it up to
    // date after a folder was opened; otherwise the click could land on another row.
    picker.tree()->redraw();
    Fl::flush();
    gui::ClickAt(picker.window(), item->label_x() + 3, item->label_y() + item->label_h() / 2);
}

// What a test saw inside the picker, checked after the click returns.
struct Seen {
    // Stays false if the callback did not run, so the tests stop there and do not compare
    // untouched defaults.
    bool opened = false;
    std::string title, selectedAtStart, statusAtStart, statusAfterChange;
    bool okActiveAtStart = false;
};

TEST(Picker, CancelLeavesTheBoxAsItWas) {
    Form1 form;
    form.Show();
    form.SetText("pathut", u"c:\\ut2003\\");
    Seen seen;
    InPicker([&](FolderPicker& found) {
        FolderPicker* picker = &found;
        seen.opened = true;
        seen.title = picker->window()->label();
        seen.selectedAtStart = SelectedPath(*picker);
        seen.statusAtStart = StatusOf(*picker);
        gui::Click(picker->cancel());
    });
    gui::Click(gui::Control(form, "pathutgo"));
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, "Browse for Folder");
    // The box's trailing backslash is not part of the selected folder's path, yet Cancel must
    // leave it in the box.
    EXPECT_EQ(seen.selectedAtStart, "c:\\ut2003");
    EXPECT_EQ(seen.statusAtStart, "c:\\ut2003");
    EXPECT_EQ(form.Text("pathut"), u"c:\\ut2003\\");
    EXPECT_EQ(form.Text("pathut2k3"), u"c:\\ut2003");
    // The stored path includes its terminating zero as a counted character: 10 characters of text
    // and one more make 11, and the comparison covers them all.
    EXPECT_EQ(Module2::browseStartPath, std::u16string(u"c:\\ut2003\\") + u'\0');
}

TEST(Picker, PickedFolderReplacesOnlyItsOwnBoxAndTheStatusFollowsTheSelection) {
    Form1 form;
    form.Show();
    Seen seen;
    InPicker([&](FolderPicker& found) {
        FolderPicker* picker = &found;
        seen.opened = true;
        seen.statusAtStart = StatusOf(*picker);
        Fl_Tree_Item* games = ItemUnder(picker->tree()->first_selected_item()->parent(), "Games");
        ASSERT_NE(games, nullptr);
        picker->tree()->open(games);  // as a click on its box does: fills it
        ClickItem(*picker, ItemUnder(games, "UT2004"));
        seen.statusAfterChange = StatusOf(*picker);
        gui::Click(picker->ok());
    });
    gui::Click(gui::Control(form, "pathut2k3go"));
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.statusAtStart, "c:\\ut2003");
    EXPECT_EQ(seen.statusAfterChange, "c:\\Games\\UT2004");
    EXPECT_EQ(form.Text("pathut2k3"), u"c:\\Games\\UT2004");
    EXPECT_EQ(form.Text("pathut"), u"c:\\unrealtournament");
}

TEST(Picker, StartFolderIsFoundWithoutRegardToCaseAndEnterConfirmsIt) {
    Form1 form;
    form.Show();
    form.SetText("pathut", u"C:/GAMES/ut2004");
    InPicker([](FolderPicker& picker) { gui::Key(picker.window(), FL_Enter); });
    gui::Click(gui::Control(form, "pathutgo"));
    // The result has the folder's own spelling, not the typed one: C:/GAMES/ut2004 comes back as
    // c:\Games\UT2004, with the slashes turned as well.
    EXPECT_EQ(form.Text("pathut"), u"c:\\Games\\UT2004");
}

TEST(Picker, AMissingStartFolderSelectsNothingAndOnlyFileSystemFoldersConfirm) {
    Form1 form;
    form.Show();
    form.SetText("pathut", u"c:\\nowhere");
    Seen seen;
    // Both start at the value that fails the test, so a callback that did not get that far cannot
    // pass for a good result.
    bool okActiveOnComputer = true, hiddenShown = true;
    std::string statusOnComputer;
    InPicker([&](FolderPicker& found) {
        FolderPicker* picker = &found;
        seen.opened = true;
        seen.selectedAtStart = SelectedPath(*picker);
        seen.okActiveAtStart = picker->ok()->active();
        Fl_Tree_Item* computer = ItemUnder(picker->tree()->root(), "My Computer");
        // Selecting the drive first gives the status line a path and makes the later check on My
        // Computer one of a change, not of the initial state.
        ClickItem(*picker, ItemUnder(computer, "c:"));
        ClickItem(*picker, computer);
        okActiveOnComputer = picker->ok()->active();
        statusOnComputer = StatusOf(*picker);
        Fl_Tree_Item* drive = ItemUnder(computer, "c:");
        picker->tree()->open(drive);
        picker->tree()->open(ItemUnder(drive, "Games"));
        // Looked up after both folders were opened, since opening is what fills in their children;
        // a null result then means that the entry is not listed.
        hiddenShown = ItemUnder(ItemUnder(drive, "Games"), ".hidden") != nullptr;
        gui::Key(picker->window(), FL_Escape);
    });
    gui::Click(gui::Control(form, "pathutgo"));
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.selectedAtStart, "");
    EXPECT_FALSE(seen.okActiveAtStart);
    EXPECT_FALSE(okActiveOnComputer);
    EXPECT_EQ(statusOnComputer, "c:\\");  // kept from the drive before
    EXPECT_FALSE(hiddenShown);
    EXPECT_EQ(form.Text("pathut"), u"c:\\nowhere");
}

TEST(Picker, CallbackGetsReadyThenSelectionChangesAndCloseBoxCancels) {
    // Static because lpfn is a plain function pointer, which a lambda can become only without
    // captures. They outlive one run of the test, hence the clear.
    static std::vector<std::uint32_t> messages;
    static sys::Hwnd dialog = 0;
    messages.clear();
    sys::BrowseInfo info{};
    info.lpszTitle = "Pick";
    info.ulFlags = 7;
    info.lpfn = [](sys::Hwnd window, std::uint32_t message, std::intptr_t, std::intptr_t) -> std::int32_t {
        messages.push_back(message);
        dialog = window;
        if (message == sys::bffmInitialized) {
            // Sets the selection from inside the ready message. That one selection accounts for
            // the single change message expected below; closing the window adds none.
            EXPECT_EQ(sys::SendMessageA(window, sys::bffmSetSelectionA, 1,
                                        reinterpret_cast<std::intptr_t>("c:\\unrealtournament\\system")),
                      1);
        }
        return 0;
    };
    InPicker([](FolderPicker& picker) { gui::CloseBox(picker.window()); });
    EXPECT_EQ(sys::SHBrowseForFolderA(&info), 0u);
    EXPECT_EQ(messages, (std::vector<std::uint32_t>{sys::bffmInitialized, sys::bffmSelChanged}));
    // The dialog is gone: messages to it do nothing.
    EXPECT_EQ(sys::SendMessageA(dialog, sys::bffmSetSelectionA, 1, reinterpret_cast<std::intptr_t>("c:\\")), 0);
}

TEST(Shell, PathOfAnItemListAndTheEmptyConcatenation) {
    char path[sys::maxPath] = "unchanged";
    // The buffer starts with text to show that a failed call empties it and does not just leave it
    // alone.
    EXPECT_EQ(sys::SHGetPathFromIDListA(0, path), 0);
    EXPECT_STREQ(path, "");
    char title[] = "Select";
    // Compares addresses: the call returns its first argument. The next line compares the text.
    EXPECT_EQ(sys::lstrcatA(title, ""), title);
    EXPECT_STREQ(title, "Select");
}

}  // namespace
