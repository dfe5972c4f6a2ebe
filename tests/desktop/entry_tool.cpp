// velqor-desktop-entry SCHEME ARGUMENT...: prints the desktop entry that hands
// links of the scheme to the command, for tests that read it with the
// desktop's own tools.
// velqor-desktop-entry --wine-launcher SCHEME PREFIX LOADER PROGRAM: prints the
// launcher that a Wine desktop entry runs, for tests that run it.
// velqor-desktop-entry --as-uri LINK: prints the link as the stand-in's
// desktop road writes it back, to hold the launcher's own writing against.
#include <cstdio>
#include <string>
#include <vector>

#include "shared/desktop_entry.h"

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--wine-launcher") {
        std::fputs(desktop::WineLauncherText(argv[2], argv[3], argv[4], argv[5]).c_str(), stdout);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--as-uri") {
        std::fputs(desktop::AsUri(argv[2]).c_str(), stdout);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: velqor-desktop-entry SCHEME ARGUMENT... | --wine-launcher SCHEME PREFIX LOADER PROGRAM | --as-uri LINK\n");
        return 2;
    }
    const std::vector<std::string> command(argv + 2, argv + argc);
    std::fputs(desktop::EntryText(argv[1], command).c_str(), stdout);
    return 0;
}
