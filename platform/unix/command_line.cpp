// sys::CommandLineText on the program's arguments: the one command-line text that Windows would show.
#include <cstdlib>
#include <string>

#include "platform.h"
#include "unix.h"

namespace unixsys {

namespace {
std::string arguments;

// A text that a Windows caller would enclose in double quotes as one argument.
bool NeedsQuotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(" \t") != std::string::npos;
}

// Whether the command-line text that StartProcess left in the environment
// belongs to this start: it passes the same text, after blanks, as the one
// argument, or no argument for an empty text.
bool StartedWith(int argc, char** argv, const std::string& text) {
    if (argc == 1) return text.empty();
    if (argc != 2) return false;
    const std::string argument = argv[1];
    const std::size_t start = argument.find_first_not_of(" \t");
    return (start == std::string::npos ? std::string() : argument.substr(start)) == text;
}

}  // namespace

// A Windows program receives one command-line text. Started by StartProcess,
// the program sees that text as Windows would show it. Typed in a terminal,
// the arguments are joined as a Windows caller joins them: each one that is
// empty or holds a blank in double quotes, so that `velqor ""` is link mode.
void SetArguments(int argc, char** argv) {
    const char* given = std::getenv("VELQOR_COMMAND_LINE");
    const std::string passed = given ? given : "";
    // Not for the programs that this one starts by other means.
    unsetenv("VELQOR_COMMAND_LINE");
    if (given && StartedWith(argc, argv, passed)) {
        arguments = passed;
        return;
    }
    arguments.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arguments += ' ';
        const std::string argument = argv[i];
        arguments += NeedsQuotes(argument) ? '"' + argument + '"' : argument;
    }
}

}  // namespace unixsys

namespace sys {

std::u16string CommandLineText() { return FromAnsi(unixsys::HostToAnsi(unixsys::arguments)); }

}  // namespace sys
