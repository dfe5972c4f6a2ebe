// copy_process SOURCE DESTINATION: one sys::FileCopy in a process of its own,
// for a test that kills it in the middle. Exits 0 when the copy was made.
#include "win.h"

#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) return 64;
    try {
        sys::FileCopy(winsys::FromWide(arguments[1]), winsys::FromWide(arguments[2]));
    } catch (const sys::Error&) {
        return 1;
    }
    return 0;
}
