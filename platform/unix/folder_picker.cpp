// folder_picker.h on FLTK: the folder-browse dialog over the system root's drives.
#include "folder_picker.h"

#include <FL/Fl.H>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "look.h"
#include "unix.h"

namespace unixsys {

namespace {
constexpr int width = 318, height = 330;

// In order of creation, so the last one is the newest. The constructor adds a picker and the
// destructor removes it.
std::vector<FolderPicker*> openPickers;

// An item's list, kept in the tree item; a placeholder child holds 0.
sys::ItemList ListOf(const Fl_Tree_Item* item) {
    // The handle travels as the pointer value itself; nothing is dereferenced. A null item also
    // gives 0, the value that Close takes for a cancelled dialog.
    return item ? reinterpret_cast<sys::ItemList>(item->user_data()) : 0;
}

bool IsFolder(const std::string& hostPath) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder and a dangling link
    // does not.
    return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Join(const std::string& folder, const std::string& name) {
    // The root folder already ends in a slash: "/" and "usr" give "/usr", not "//usr".
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Subfolder names, without hidden ones, in the order Windows lists them.
std::vector<std::string> Subfolders(const std::string& hostPath, bool firstOnly = false) {
    std::vector<std::string> names;
    DIR* dir = opendir(hostPath.c_str());
    // A folder that cannot be read looks like one without subfolders.
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // This also drops "." and "..", which would otherwise make the tree endless.
        if (name.empty() || name[0] == '.') continue;
        if (!IsFolder(Join(hostPath, name))) continue;
        names.push_back(name);
        // Enough for AddFolder, which asks whether there is any subfolder at all; the name found
        // is whichever readdir gives first.
        if (firstOnly) break;
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return FoldCase(Utf16(a)) < FoldCase(Utf16(b));
    });
    return names;
}

bool SameName(const std::string& ansiA, const std::string& ansiB) {
    return FoldCase(sys::FromAnsi(ansiA)) == FoldCase(sys::FromAnsi(ansiB));
}

// Windows path pieces: the drive letter, then the names between separators.
bool SplitPath(const std::string& path, char& drive, std::vector<std::string>& names) {
    // "C:\Users\\Docs\" gives drive 'c' and the names "Users" and "Docs". Empty pieces are
    // dropped, so doubled and trailing separators do no harm. The letter is lowered because the
    // tree's drive labels are in lower case.
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) return false;
    drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    std::string name;
    // Runs one step past the end, so that the last name is stored without a separator after it.
    for (std::size_t i = 2; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += path[i];
        }
    }
    return true;
}

// A tree that moves the selection with the keys as a tree view does, and
// leaves Enter to the dialog's OK button.
class PickerTree : public Fl_Tree {
public:
    using Fl_Tree::Fl_Tree;
    int handle(int event) override {
        if (event != FL_KEYBOARD) return Fl_Tree::handle(event);
        const int key = Fl::event_key();
        // Reported as unused, so that FLTK goes on to offer the key as a shortcut.
        if (key == FL_Enter || key == FL_KP_Enter) return 0;
        Fl_Tree_Item* at = first_selected_item();
        if (!at) at = Step(root(), true);
        if (!at) return Fl_Tree::handle(event);
        Fl_Tree_Item* to = nullptr;
        switch (key) {
        case FL_Up: to = Step(at, false); break;
        case FL_Down: to = Step(at, true); break;
        case FL_Home: to = Step(root(), true); break;
        // The tree's last item may lie in a closed folder; then the nearest shown item before it
        // is taken.
        case FL_End: to = Visible(last()) ? last() : Step(last(), false); break;
        case FL_Right:  // opens a closed folder, else goes to its first subfolder
            if (at->has_children() && at->is_close()) {
                // With the callback, so that OnTree lets Expand put the real subfolders in place
                // of the placeholder.
                open(at, 1);
                return 1;
            }
            if (at->has_children()) to = at->child(0);
            break;
        case FL_Left:  // closes an open folder, else goes to the one above it
            if (at->has_children() && at->is_open()) {
                close(at, 1);
                return 1;
            }
            if (at->parent() && at->parent() != root()) to = at->parent();
            break;
        default:
            return Fl_Tree::handle(event);
        }
        // At either end of the list there is nowhere to go: the selection stays, and the key still
        // counts as handled.
        if (to && to != at) {
            select_only(to, 1);  // the dialog hears of it as of a click
            set_item_focus(to);
            show_item(to);
            redraw();
        }
        return 1;
    }

private:
    // Shown: not the hidden root, and no folder above it closed.
    bool Visible(Fl_Tree_Item* item) {
        if (!item || item == root()) return false;
        for (Fl_Tree_Item* above = item->parent(); above && above != root(); above = above->parent()) {
            if (above->is_close()) return false;
        }
        return true;
    }
    // The next shown item below or above.
    Fl_Tree_Item* Step(Fl_Tree_Item* from, bool down) {
        // next and prev also visit the items inside closed folders, so these are passed over until
        // a shown one turns up.
        for (Fl_Tree_Item* item = down ? next(from) : prev(from); item; item = down ? next(item) : prev(item)) {
            if (Visible(item)) return item;
        }
        return nullptr;
    }
};
}  // namespace

FolderPicker::FolderPicker(const sys::BrowseInfo& info) : info_(info) {
    // Keeps the new window from becoming a child of a group that is still being built.
    Fl_Group::current(nullptr);
    window_ = new FormWindow(width, height, "Browse for Folder");
    window_->begin();
    title_ = new Label(14, 10, width - 28, 28, true);
    title_->text(info.lpszTitle ? AnsiToHost(info.lpszTitle) : std::string());
    status_ = new Label(14, 40, width - 28, 14, true);
    if (!(info.ulFlags & sys::bifStatusText)) status_->hide();
    tree_ = new PickerTree(14, 58, width - 28, 226);
    tree_->showroot(0);
    tree_->selectmode(FL_TREE_SELECT_SINGLE);
    tree_->connectorstyle(FL_TREE_CONNECTOR_DOTTED);
    tree_->item_labelfont(FL_HELVETICA);
    tree_->item_labelsize(textSize);
    tree_->labelsize(textSize);
    tree_->box(FL_DOWN_BOX);
    tree_->color(FL_WHITE);
    tree_->selection_color(fl_rgb_color(10, 36, 106));
    tree_->callback(OnTree, this);
    tree_->when(FL_WHEN_CHANGED);
    ok_ = new PushButton(width - 14 - 75 - 8 - 75, height - 12 - 23, 75, 23);
    ok_->caption("OK");
    ok_->shortcut(FL_Enter);
    ok_->callback(OnOk, this);
    cancel_ = new PushButton(width - 14 - 75, height - 12 - 23, 75, 23);
    cancel_->caption("Cancel");
    cancel_->callback(OnCancel, this);
    window_->end();
    window_->tabOrder({tree_, ok_, cancel_});
    window_->callback(OnCancel, this);  // Escape and the close box cancel

    computer_ = tree_->add(tree_->root(), "My Computer");
    // My Computer has no path and is not a file system folder, so OK stays off for it when
    // bifReturnOnlyFsDirs is set.
    computer_->user_data(reinterpret_cast<void*>(NewItemList(ShellItem{"", "", false})));
    AddDrives(computer_);
    tree_->open(computer_, 0);
    // Nothing is selected yet; SelectionChanged turns the button on.
    ok_->deactivate();
    openPickers.push_back(this);
}

FolderPicker::~FolderPicker() {
    openPickers.erase(std::remove(openPickers.begin(), openPickers.end(), this), openPickers.end());
    window_->hide();
    // FLTK puts the deletion off until its event loop can do it, and the window's widgets go with
    // it.
    Fl::delete_widget(window_);
}

FolderPicker* FolderPicker::FromHandle(sys::Hwnd handle) {
    for (FolderPicker* picker : openPickers) {
        if (picker->Handle() == handle) return picker;
    }
    return nullptr;
}

FolderPicker* FolderPicker::Current() { return openPickers.empty() ? nullptr : openPickers.back(); }

void FolderPicker::AddDrives(Fl_Tree_Item* computer) {
    std::string root = SystemRoot();
    std::vector<char> letters;
    if (DIR* dir = opendir(root.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // Takes names such as "drive_c", with one lower-case letter. The letter z is left out
            // because it is added below for the host's whole file system.
            if (name.size() == 7 && name.compare(0, 6, "drive_") == 0 && std::islower(static_cast<unsigned char>(name[6])) &&
                name[6] != 'z' && IsFolder(Join(root, name))) {
                letters.push_back(name[6]);
            }
        }
        closedir(dir);
    }
    // readdir gives the names in no particular order.
    std::sort(letters.begin(), letters.end());
    for (char letter : letters) {
        std::string drive = std::string(1, letter) + ":";
        AddFolder(computer, drive, ShellItem{drive + "\\", Join(root, std::string("drive_") + letter), true});
    }
    AddFolder(computer, "z:", ShellItem{"z:\\", "/", true});
}

Fl_Tree_Item* FolderPicker::AddFolder(Fl_Tree_Item* parent, const std::string& label, const ShellItem& item) {
    Fl_Tree_Item* node = tree_->add(parent, label.c_str());
    node->user_data(reinterpret_cast<void*>(NewItemList(item)));
    // Looks one level down and no further; deeper folders are read when the user or SelectPath
    // opens this one.
    if (!Subfolders(item.hostPath, true).empty()) {
        tree_->add(node, "");  // a placeholder, so that the node can be opened
        tree_->close(node, 0);
    }
    return node;
}

void FolderPicker::Expand(Fl_Tree_Item* item) {
    // A single child without a list is the placeholder, so the folder has not been read yet. On a
    // later call this test fails and the folder is just opened, without adding its children twice.
    if (item->children() == 1 && ListOf(item->child(0)) == 0) {
        tree_->remove(item->child(0));
        const ShellItem* folder = FindItem(ListOf(item));
        if (folder && folder->fileSystem) {
            for (const std::string& name : Subfolders(folder->hostPath)) {
                std::string windowsPath = folder->windowsPath;
                // A drive's path already ends in a backslash: "c:\" becomes "c:\Users", and that
                // needs one added before the next name.
                if (windowsPath.back() != '\\') windowsPath += '\\';
                windowsPath += HostToAnsi(name);
                AddFolder(item, name, ShellItem{windowsPath, Join(folder->hostPath, name), true});
            }
        }
    }
    // Without the callback, which would lead through OnTree back into this method.
    tree_->open(item, 0);
}

// Walks down from the drive one name at a time, expanding each folder first because its children
// may not have been read. If a name is missing, it returns false and leaves the selection as it
// was, but the folders opened on the way stay open. A bare "c:\" selects the drive itself.
bool FolderPicker::SelectPath(const std::string& windowsPath) {
    char drive = 0;
    std::vector<std::string> names;
    if (!SplitPath(windowsPath, drive, names)) return false;
    Fl_Tree_Item* item = nullptr;
    for (int i = 0; i < computer_->children(); ++i) {
        const char* label = computer_->child(i)->label();
        if (label && label[0] == drive) item = computer_->child(i);
    }
    for (const std::string& name : names) {
        if (!item) return false;
        Expand(item);
        Fl_Tree_Item* next = nullptr;
        for (int i = 0; i < item->children() && !next; ++i) {
            const ShellItem* child = FindItem(ListOf(item->child(i)));
            if (!child) continue;
            // The last piece of the Windows path, "Docs" for "c:\Users\Docs". It is compared
            // instead of the label because the label is in the host's encoding and the wanted name
            // is in ANSI.
            std::string childName = child->windowsPath.substr(child->windowsPath.rfind('\\') + 1);
            if (SameName(childName, name)) next = item->child(i);
        }
        item = next;
    }
    if (!item) return false;
    Select(item);
    return true;
}

void FolderPicker::Select(Fl_Tree_Item* item) {
    for (Fl_Tree_Item* parent = item->parent(); parent; parent = parent->parent()) tree_->open(parent, 0);
    // Selected without the tree's callback; SelectionChanged is called directly at the end, so the
    // caller's function hears of the change once.
    tree_->select_only(item, 0);
    tree_->set_item_focus(item);
    if (window_->shown()) {
        // Items know their places only once the tree has been drawn.
        tree_->redraw();
        Fl::flush();
        tree_->show_item_middle(item);
    }
    tree_->redraw();
    SelectionChanged(item);
}

void FolderPicker::SelectionChanged(Fl_Tree_Item* item) {
    const ShellItem* folder = FindItem(ListOf(item));
    bool confirmable = folder && (folder->fileSystem || !(info_.ulFlags & sys::bifReturnOnlyFsDirs));
    if (confirmable) {
        ok_->activate();
    } else {
        ok_->deactivate();
    }
    // Told of each selection, even one that OK would not accept. If the function answers by
    // setting another selection through Message, Select brings control back here before this call
    // returns.
    if (info_.lpfn) info_.lpfn(Handle(), sys::bffmSelChanged, static_cast<std::intptr_t>(ListOf(item)), info_.lParam);
}

std::intptr_t FolderPicker::Message(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == sys::bffmSetStatusTextA) {
        const char* text = reinterpret_cast<const char*>(lParam);
        status_->text(text ? AnsiToHost(text) : std::string());
        return 0;
    }
    if (message == sys::bffmSetSelectionA) {
        // wParam tells what lParam is: nonzero for an ANSI path, zero for an item list. The answer
        // is 1 when the item was found and selected, otherwise 0.
        if (wParam) {
            const char* path = reinterpret_cast<const char*>(lParam);
            return path && SelectPath(path) ? 1 : 0;
        }
        const ShellItem* item = FindItem(static_cast<sys::ItemList>(lParam));
        if (!item) return 0;
        // Without a path to walk, the selection goes to My Computer.
        if (!item->fileSystem) {
            Select(computer_);
            return 1;
        }
        return SelectPath(item->windowsPath) ? 1 : 0;
    }
    return 0;
}

void FolderPicker::OnTree(Fl_Widget*, void* data) {
    auto* picker = static_cast<FolderPicker*>(data);
    Fl_Tree_Item* item = picker->tree_->callback_item();
    if (!item) return;
    switch (picker->tree_->callback_reason()) {
    case FL_TREE_REASON_OPENED:
        // The user opened the folder, by mouse or with the Right key, so its subfolders are read
        // now.
        picker->Expand(item);
        break;
    case FL_TREE_REASON_SELECTED:
        picker->SelectionChanged(item);
        break;
    default:
        break;
    }
}

void FolderPicker::OnOk(Fl_Widget*, void* data) {
    auto* picker = static_cast<FolderPicker*>(data);
    if (!picker->ok_->active()) return;
    // With nothing selected this passes 0, the same result as Cancel.
    picker->Close(ListOf(picker->tree_->first_selected_item()));
}

void FolderPicker::OnCancel(Fl_Widget*, void* data) { static_cast<FolderPicker*>(data)->Close(0); }

void FolderPicker::Close(sys::ItemList result) {
    result_ = result;
    // Hiding the window is what ends the loop in Run; the result is stored before that.
    window_->hide();
}

sys::ItemList FolderPicker::Run() {
    // Centred over its owner when the owner is one of the program's windows.
    int x = (Fl::w() - width) / 2, y = (Fl::h() - height) / 2;
    // The owner's handle is compared with the addresses of the shown windows; without a match the
    // dialog stays centred on the screen. An owner 400 wide at x = 100 gives 100 + (400 - 318) / 2
    // = 141. Negative positions become 0, so that the dialog does not start beyond the left or top
    // edge.
    for (Fl_Window* shown = Fl::first_window(); shown; shown = Fl::next_window(shown)) {
        if (reinterpret_cast<sys::Hwnd>(shown) == info_.hwndOwner) {
            x = std::max(0, shown->x() + (shown->w() - width) / 2);
            y = std::max(0, shown->y() + (shown->h() - height) / 2);
        }
    }
    window_->position(x, y);
    // Must come before show, as FLTK applies it when the window is created.
    window_->set_modal();
    window_->show();
    // Waits until the window is on screen and drawn, so that a selection set during
    // bffmInitialized can be scrolled into view.
    window_->wait_for_expose();
    Fl::flush();
    tree_->take_focus();
    if (info_.lpfn) info_.lpfn(Handle(), sys::bffmInitialized, 0, info_.lParam);
    ready_ = true;
    while (window_->shown()) Fl::wait();
    return result_;
}

}  // namespace unixsys
