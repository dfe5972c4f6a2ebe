/*
 * Runs the shell's folder dialog and returns the chosen path. BrowseForFolder stores the start
 * folder in browseStartPath, then blocks in the shell call, during which the shell calls
 * BrowseCallbackProc; the global is how the start folder reaches it.
 */
#include "ui/Module2.h"

namespace Module2 {

std::u16string browseStartPath;

namespace {
// A path buffer of MAX_PATH blanks; std::string adds the terminating NUL.
std::string PathBuffer() { return sys::ToAnsi(std::u16string(sys::maxPath, u' ')); }
}  // namespace

std::u16string BrowseForFolder(sys::Form& owner, const std::u16string& title, const std::u16string& startFolder) {
    browseStartPath = startFolder + u'\0';

    sys::BrowseInfo info{};
    info.hwndOwner = owner.Handle();
    std::string ansiTitle = sys::ToAnsi(title);
    // lstrcatA returns its first argument, so info points into ansiTitle, which must stay alive
    // until the dialog closes.
    info.lpszTitle = sys::lstrcatA(ansiTitle.data(), "");
    info.ulFlags = sys::bifReturnOnlyFsDirs + sys::bifDontGoBelowDomain + sys::bifStatusText;
    info.lpfn = &BrowseCallbackProc;

    sys::ItemList items = sys::SHBrowseForFolderA(&info);
    if (items == 0) return u"";

    std::string buffer = PathBuffer();
    sys::SHGetPathFromIDListA(items, buffer.data());
    std::u16string path = sys::FromAnsi(buffer);
    std::size_t nul = path.find(u'\0');
    // A buffer that the shell left without a NUL holds no path.
    if (nul == std::u16string::npos) return u"";
    return path.substr(0, nul);
}

std::int32_t BrowseCallbackProc(sys::Hwnd dialogWindow, std::uint32_t message, std::intptr_t lParam,
                                std::intptr_t /*lpData*/) {
    try {
        if (message == sys::bffmInitialized) {
            std::string start = sys::ToAnsi(browseStartPath);
            // The 1 says that lParam is a path text, not an item list. SendMessageA returns only
            // after the message is handled, so start lives long enough.
            sys::SendMessageA(dialogWindow, sys::bffmSetSelectionA, 1, reinterpret_cast<std::intptr_t>(start.c_str()));
        } else if (message == sys::bffmSelChanged) {
            std::string buffer = PathBuffer();
            // An item without a file-system path fails here and leaves the status line as it was.
            if (sys::SHGetPathFromIDListA(static_cast<sys::ItemList>(lParam), buffer.data()) == 1) {
                sys::SendMessageA(dialogWindow, sys::bffmSetStatusTextA, 0,
                                  reinterpret_cast<std::intptr_t>(buffer.c_str()));
            }
        }
    } catch (...) {
        // The dialog must never see an error from here.
    }
    return 0;
}

}  // namespace Module2
