// Item lists of the stand-in's shell: an index into a table of the folders
// that the folder picker has shown, kept for the life of the process.
#pragma once

#include <string>

#include "platform.h"

namespace unixsys {

struct ShellItem {
    std::string windowsPath;  // ANSI; empty for an item outside the file system
    std::string hostPath;     // UTF-8; empty for an item outside the file system
    bool fileSystem;
};

sys::ItemList NewItemList(const ShellItem& item);
// nullptr for 0 or a value that names no item.
const ShellItem* FindItem(sys::ItemList items);

}  // namespace unixsys
