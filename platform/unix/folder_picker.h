// The stand-in's folder-browse dialog: a title, a status line, a tree of the
// system root's drives filled as nodes open, OK and Cancel. Modal.
#pragma once

#include <FL/Fl_Tree.H>

#include <string>

#include "item_lists.h"
#include "platform.h"
#include "widgets.h"

namespace unixsys {

class FolderPicker {
public:
    explicit FolderPicker(const sys::BrowseInfo& info);
    ~FolderPicker();
    FolderPicker(const FolderPicker&) = delete;
    FolderPicker& operator=(const FolderPicker&) = delete;

    // Shows the dialog until it is closed: the chosen folder's item list, or 0.
    sys::ItemList Run();

    // BFFM_SETSELECTIONA (a path when wParam is 1, else an item list) and
    // BFFM_SETSTATUSTEXTA; anything else is ignored.
    std::intptr_t Message(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    sys::Hwnd Handle() const { return reinterpret_cast<sys::Hwnd>(this); }
    static FolderPicker* FromHandle(sys::Hwnd handle);
    // The picker now open, innermost first; nullptr when there is none.
    static FolderPicker* Current();

    // Shown, and the callback has had its BFFM_INITIALIZED.
    bool ready() const { return ready_; }
    FormWindow* window() const { return window_; }
    Fl_Tree* tree() const { return tree_; }
    Label* status() const { return status_; }
    PushButton* ok() const { return ok_; }
    PushButton* cancel() const { return cancel_; }

private:
    static void OnTree(Fl_Widget* widget, void* data);
    static void OnOk(Fl_Widget* widget, void* data);
    static void OnCancel(Fl_Widget* widget, void* data);

    void AddDrives(Fl_Tree_Item* computer);
    Fl_Tree_Item* AddFolder(Fl_Tree_Item* parent, const std::string& label, const ShellItem& item);
    void Expand(Fl_Tree_Item* item);
    bool SelectPath(const std::string& windowsPath);
    void Select(Fl_Tree_Item* item);
    void SelectionChanged(Fl_Tree_Item* item);
    void Close(sys::ItemList result);

    sys::BrowseInfo info_;
    FormWindow* window_ = nullptr;
    Label* title_ = nullptr;
    Label* status_ = nullptr;
    Fl_Tree* tree_ = nullptr;
    Fl_Tree_Item* computer_ = nullptr;
    PushButton* ok_ = nullptr;
    PushButton* cancel_ = nullptr;
    sys::ItemList result_ = 0;
    bool ready_ = false;
};

}  // namespace unixsys
