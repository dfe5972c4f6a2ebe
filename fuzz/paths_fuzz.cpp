// The Windows-path mapping of the stand-in: unixsys::HostPath and WindowsPath.
// Never out of the drive folder by "..", the same answer twice, and a path
// inside drive c: maps back to itself.
#include <ftw.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "fuzz_support.h"
#include "unix.h"

namespace {

std::string root;     // the system root, without symbolic links
std::string current;  // the current folder, for relative paths

void MakeFolder(const std::string& path) { mkdir(path.c_str(), 0755); }

void RemoveRoot() {
    nftw(
        root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// The folder that the path's drive (or its absence) stands for; a path after
// \\?\ has its drive after that mark.
std::string Base(std::string path) {
    if (path.rfind("\\\\?\\", 0) == 0) path.erase(0, 4);
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
        if (letter == 'z') return "/";
        if (letter == 'c' || letter == 'd') return root + "/drive_" + letter;
        return root + "/missing_drive_" + path[0];
    }
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return root + "/drive_c";
    return current;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char made[] = "/tmp/velqor-fuzz-paths-XXXXXX";
    char resolved[PATH_MAX];
    if (!mkdtemp(made) || !realpath(made, resolved)) std::abort();
    root = resolved;
    setenv("VELQOR_SYSTEM_ROOT", root.c_str(), 1);
    // A few folders whose names differ from the typed ones in case only.
    for (const char* folder : {"/drive_c", "/drive_c/Games", "/drive_c/Games/UT2003", "/drive_c/Games/UT2003/System",
                               "/drive_c/\xC3\x9C" "ber", "/drive_d", "/drive_d/Data"})
        MakeFolder(root + folder);
    if (FILE* file = std::fopen((root + "/drive_c/Games/readme.txt").c_str(), "w")) std::fclose(file);
    current = root + "/drive_c/Games";
    if (chdir(current.c_str()) != 0) std::abort();
    std::atexit(RemoveRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string windows(reinterpret_cast<const char*>(data), size);

    const std::string host = unixsys::HostPath(windows);
    FUZZ_REQUIRE(host == unixsys::HostPath(windows), "the same path maps the same way twice");

    // What a system call sees: the text up to its first NUL.
    const std::string seen = host.c_str();
    const std::string ansi = windows.substr(0, windows.find('\0'));
    const std::string base = Base(ansi);
    FUZZ_REQUIRE(seen.compare(0, base.size(), base) == 0, "the path stays in its drive's folder");
    std::size_t from = base.size();
    if (from < seen.size()) {
        FUZZ_REQUIRE(base == "/" || seen[from] == '/', "names follow the drive folder after a slash");
        if (seen[from] == '/') ++from;
    }
    while (from < seen.size()) {
        std::size_t end = seen.find('/', from);
        if (end == std::string::npos) end = seen.size();
        const std::string name = seen.substr(from, end - from);
        FUZZ_REQUIRE(!name.empty() && name != "." && name != "..", "no empty, \".\" or \"..\" name below the drive");
        from = end + 1;
    }

    // Inside drive c: the Windows path of the host path leads back to it,
    // unless a name ends in a dot or a blank, which only a \\?\ path can name
    // (a plain path drops them).
    const bool plainNames = seen.find("./") == std::string::npos && seen.find(" /") == std::string::npos &&
                            seen.back() != '.' && seen.back() != ' ';
    if (seen == host && base == root + "/drive_c" && plainNames) {
        const std::u16string back = unixsys::WindowsPath(host);
        FUZZ_REQUIRE(back.size() >= 3 && back.compare(0, 3, u"c:\\") == 0, "a path in drive_c is a c: path");
        FUZZ_REQUIRE(unixsys::HostPath(sys::ToAnsi(back)) == host, "c: paths map back and forth");
    }

    // Any host text has a Windows path with a drive.
    const std::u16string anywhere = unixsys::WindowsPath(windows);
    FUZZ_REQUIRE(anywhere.size() >= 2 && anywhere[1] == u':', "every host path gets a drive letter");
    return 0;
}
