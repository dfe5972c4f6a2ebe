// unix.h's system root and paths on the host's files. Like a Wine prefix, the
// root holds the registry store and one folder per drive; Windows paths map onto it.
#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "common/path_names.h"

#include "platform.h"
#include "unix.h"

namespace unixsys {

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void MakeFolders(const std::string& path) {
    for (std::size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
        mkdir(path.substr(0, at).c_str(), 0755);
        if (at == std::string::npos) break;
    }
}

std::string DefaultRoot() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return std::string(data) + "/velqor/system";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/velqor/system";
}

std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The folder a drive letter stands for, or empty for a drive that is not there.
std::string DriveFolder(char letter) {
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (letter == 'z') return "/";
    std::string folder = SystemRoot() + "/drive_" + letter;
    return letter == 'c' || Exists(folder) ? folder : std::string();
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entry of `folder` whose name matches `name` without regard to case:
// the exact name when it exists, else the first folded match, else `name`.
std::string MatchName(const std::string& folder, const std::string& name) {
    if (Exists(Join(folder, name))) return name;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return name;
    const std::u16string wanted = FoldCase(Utf16(name));
    std::string found = name;
    while (dirent* entry = readdir(dir)) {
        if (FoldCase(Utf16(entry->d_name)) == wanted) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string SystemRoot() {
    const char* chosen = std::getenv("VELQOR_SYSTEM_ROOT");
    std::string root = chosen && *chosen ? chosen : DefaultRoot();
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!Exists(root + "/drive_c")) MakeFolders(root + "/drive_c");
    return root;
}

std::string RegistryStorePath() { return SystemRoot() + "/registry.db"; }

std::u16string FoldCase(std::u16string_view name) {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    std::u16string folded(name);
    for (char16_t& c : folded) {
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
        } else if ((c < 0xD800 || c > 0xDFFF) && utf8) {
            c = static_cast<char16_t>(towupper_l(c, utf8));
        }
    }
    return folded;
}

namespace {

// The host path of a Windows path in UTF-8, read as Windows reads it: a
// slash separates as a backslash does, "." and ".." are resolved, a segment
// loses one closing dot and the last one every closing dot and blank
// ("c:\ut2003.\system" is "c:\ut2003\system"). A path after \\?\ keeps its
// closing dots and blanks. Windows refuses "." and ".." and a slash in such a
// name; here they are read as in any path, so that no name leads out of its
// drive's folder.
std::string HostPathOf(const std::string& given) {
    const bool verbatim = given.rfind("\\\\?\\", 0) == 0;
    const std::string path = verbatim ? given.substr(4) : given;
    std::string base;
    std::size_t from = 0;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        base = DriveFolder(path[0]);
        // A drive that is not there: a path under a folder that does not exist.
        if (base.empty()) base = SystemRoot() + "/missing_drive_" + path[0];
        from = 2;
    } else if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
        base = DriveFolder('c');
    } else {
        char cwd[PATH_MAX];
        base = getcwd(cwd, sizeof cwd) ? cwd : ".";
    }
    std::string host = base;
    for (const std::string& name : pathnames::Names(std::string_view(path).substr(from), !verbatim)) {
        host = Join(host, MatchName(host, name));
    }
    return host;
}

}  // namespace

// The system sees a path as a C string: it ends at the first NUL. Kept, a NUL
// would hide what follows it from the host's own calls too, and "c:\..<NUL>"
// would name the folder above the drive.
std::string HostPath(std::string_view windowsPath) {
    return HostPathOf(AnsiToHost(windowsPath.substr(0, windowsPath.find('\0'))));
}

std::string HostPath(std::u16string_view windowsPath) {
    return HostPathOf(Utf8(windowsPath.substr(0, windowsPath.find(u'\0'))));
}

std::u16string WindowsPath(const std::string& hostPath) {
    const std::string path = Canonical(hostPath);
    const std::string root = Canonical(SystemRoot());
    const std::string drives = root + "/drive_";
    if (path.compare(0, drives.size(), drives) == 0 && path.size() > drives.size()) {
        char letter = path[drives.size()];
        std::string rest = path.substr(drives.size() + 1);
        if (rest.empty() || rest[0] == '/') {
            std::string windows = std::string(1, letter) + ":" + (rest.empty() ? "\\" : rest);
            for (char& c : windows) if (c == '/') c = '\\';
            return Utf16(windows);
        }
    }
    std::string windows = "z:" + path;
    for (char& c : windows) if (c == '/') c = '\\';
    return Utf16(windows);
}

}  // namespace unixsys
