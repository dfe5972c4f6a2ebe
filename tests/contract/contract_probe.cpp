// Started by the process contract tests: writes what the platform tells it
// about its own start to the file that VELQOR_PROBE_LOG names (a Windows
// path), then ends.
//
//   program=<sys::ProgramPath()>
//   arguments=<sys::CommandLineText()>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform.h"
#ifndef _WIN32
#include "unix.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    const char* log = std::getenv("VELQOR_PROBE_LOG");
    const std::string file = log ? log : "";
#else
    unixsys::SetArguments(argc, argv);
    const char* log = std::getenv("VELQOR_PROBE_LOG");
    const std::string file = log ? unixsys::HostPath(log) : "";
#endif
    if (file.empty()) return 2;
    // Written whole under another name first, so that a reader never sees half of it.
    {
        std::ofstream out(file + ".part", std::ios::binary);
        out << "program=" << sys::ToAnsi(sys::ProgramPath()) << "\narguments=" << sys::ToAnsi(sys::CommandLineText())
            << "\n";
    }
    return std::rename((file + ".part").c_str(), file.c_str()) == 0 ? 0 : 1;
}
