// item_lists.h in memory: the folders the picker has shown, kept for the life of the process.
#include "item_lists.h"

#include <deque>

namespace unixsys {

namespace {
std::deque<ShellItem>& Items() {
    static std::deque<ShellItem> items;
    return items;
}
}  // namespace

sys::ItemList NewItemList(const ShellItem& item) {
    Items().push_back(item);
    return static_cast<sys::ItemList>(Items().size());  // 0 stays "none"
}

const ShellItem* FindItem(sys::ItemList items) {
    if (items == 0 || items > Items().size()) return nullptr;
    return &Items()[items - 1];
}

}  // namespace unixsys
