// The entry point on WinMain: Main first, then window messages until no window is loaded.
#include "win.h"

#include <commctrl.h>
#include <ole2.h>

#include "shared/exit_status.h"
#include "shared/report_exception.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // OLE for the picture loader, the shell's folder dialog and COM objects,
    // and the common controls: window mode only. Link mode starts the game
    // and ends, and loads neither (nor the DLLs that velqor.exe loads when
    // first called, see CMakeLists.txt): under Wine they cost more than the
    // hand-off itself.
    const bool windowMode = sys::CommandLineText().empty();
    if (windowMode) {
        OleInitialize(nullptr);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
    }
    try {
        Module1::Main();
    } catch (...) {
        sys::ReportCurrentException();
    }
    if (winsys::LoadedForms() > 0) winsys::RunMessageLoop();
    if (windowMode) OleUninitialize();
    return sys::ExitStatus();
}
