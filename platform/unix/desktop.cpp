// RegisterSchemeWithDesktop on the stand-in: links clicked on the Linux desktop
// go to velqor-open in this system root, which runs what the registry store
// holds for the scheme. The files are written whole and renamed into place.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "desktop_entry.h"
#include "platform.h"
#include "unix.h"

extern char** environ;

namespace {

std::string Folder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

bool IsExecutable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// velqor-open beside the running program, else the first on PATH.
std::string OpenerPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string beside = Folder(std::string(self, static_cast<std::size_t>(n))) + "/velqor-open";
        if (IsExecutable(beside)) return beside;
    }
    const char* path = std::getenv("PATH");
    for (std::string folders = path ? path : ""; !folders.empty();) {
        std::size_t colon = folders.find(':');
        std::string folder = folders.substr(0, colon);
        folders = colon == std::string::npos ? std::string() : folders.substr(colon + 1);
        if (!folder.empty() && folder[0] == '/' && IsExecutable(folder + "/velqor-open")) {
            return folder + "/velqor-open";
        }
    }
    return {};
}

class HostFiles : public desktop::Files {
public:
    desktop::FileText Read(const std::string& path) override {
        desktop::FileText file;
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) file.failure = std::strerror(errno);
            return file;
        }
        file.exists = true;
        char buffer[1 << 14];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                file.failure = std::strerror(errno);
                break;
            }
            file.text.append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
        return file;
    }

    std::string Write(const std::string& path, const std::string& text) override {
        // A file that is a link (a mimeapps.list kept with the user's other
        // settings elsewhere) is replaced where it lies; the link stays.
        char resolved[PATH_MAX];
        const std::string target = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
        MakeFolders(Folder(target));
        struct stat st;
        const mode_t mode = stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : 0644;
        const std::string temporary = target + ".velqor-" + std::to_string(getpid());
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (fd < 0) return std::strerror(errno);
        int error = 0;
        for (std::size_t done = 0; done < text.size() && error == 0;) {
            ssize_t wrote = write(fd, text.data() + done, text.size() - done);
            if (wrote < 0) error = errno;
            else done += static_cast<std::size_t>(wrote);
        }
        if (error == 0 && fsync(fd) != 0) error = errno;
        if (close(fd) != 0 && error == 0) error = errno;
        if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
        if (error == 0) return {};
        unlink(temporary.c_str());
        return std::strerror(error);
    }

    void RefreshDatabase(const std::string& folder) override {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char tool[] = "update-desktop-database";
        std::string where = folder;
        char* argv[] = {tool, where.data(), nullptr};
        pid_t pid = 0;
        // Not there: the desktop reads the entries without the cache.
        if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
        posix_spawn_file_actions_destroy(&actions);
    }

private:
    static void MakeFolders(const std::string& path) {
        for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
            mkdir(path.substr(0, at).c_str(), 0755);
            if (at == std::string::npos) break;
        }
    }
};

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

namespace sys {

std::u16string RegisterSchemeWithDesktop(const std::u16string& scheme) {
    const std::string name = unixsys::Utf8(scheme);
    try {
        const std::string opener = OpenerPath();
        if (opener.empty()) {
            return unixsys::Utf16(desktop::FailureText(name, "velqor-open is neither beside velqor nor on PATH."));
        }
        char root[PATH_MAX];
        const std::string systemRoot = unixsys::SystemRoot();
        const std::vector<std::string> command = {
            "env", "VELQOR_SYSTEM_ROOT=" + std::string(realpath(systemRoot.c_str(), root) ? root : systemRoot.c_str()),
            opener};
        HostFiles files;
        const desktop::Places places =
            desktop::PlacesFor(Variable("HOME"), Variable("XDG_DATA_HOME"), Variable("XDG_CONFIG_HOME"));
        return unixsys::Utf16(desktop::Register(files, places, name, command));
    } catch (const std::exception& error) {
        return unixsys::Utf16(desktop::FailureText(name, error.what()));
    }
}

}  // namespace sys
