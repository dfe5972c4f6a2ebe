// sys::ShellExecuteA on shell32: a file or web address opened with the program the system has for it.
#include "win.h"

#include <shellapi.h>

namespace sys {

std::intptr_t ShellExecuteA(Hwnd owner, const char* operation, const char* file, const char* parameters,
                            const char* directory, int showCommand) {
    HINSTANCE result = ::ShellExecuteA(reinterpret_cast<HWND>(owner), operation, file, parameters, directory,
                                       showCommand);
    return reinterpret_cast<std::intptr_t>(result);
}

}  // namespace sys
