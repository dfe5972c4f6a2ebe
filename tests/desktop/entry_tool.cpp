// velqor-desktop-entry SCHEME ARGUMENT...: prints the desktop entry that hands
// links of the scheme to the command, for tests that read it with the
// desktop's own tools.
#include <cstdio>
#include <string>
#include <vector>

#include "desktop_entry.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velqor-desktop-entry SCHEME ARGUMENT...\n");
        return 2;
    }
    const std::vector<std::string> command(argv + 2, argv + argc);
    std::fputs(desktop::EntryText(argv[1], command).c_str(), stdout);
    return 0;
}
