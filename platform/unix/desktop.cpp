// RegisterSchemeWithDesktop on the stand-in: links clicked on the Linux desktop
// go to velqor-open, started directly with this system root as an argument,
// which runs what the registry store holds for the scheme. The files are
// written as the handler copy is: whole, into a new file of a random name
// (temporary_file.cpp), renamed into place.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "shared/desktop_entry.h"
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

// The first program of the name on PATH, or the empty text.
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    for (std::string folders = path ? path : ""; !folders.empty();) {
        std::size_t colon = folders.find(':');
        std::string folder = folders.substr(0, colon);
        folders = colon == std::string::npos ? std::string() : folders.substr(colon + 1);
        if (!folder.empty() && folder[0] == '/' && IsExecutable(folder + "/" + name)) return folder + "/" + name;
    }
    return {};
}

// velqor-open beside the running program, else the first on PATH.
std::string OpenerPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string beside = Folder(std::string(self, static_cast<std::size_t>(n))) + "/velqor-open";
        if (IsExecutable(beside)) return beside;
    }
    return OnPath("velqor-open");
}

constexpr char temporaryMark[] = ".velqor-write-";

class HostFiles : public desktop::Files {
public:
    desktop::FileText Read(const std::string& path) override {
        desktop::FileText file;
        // Not blocking: a FIFO in the file's place must not hold the patch up.
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            struct stat link;
            if (errno == ENOENT && lstat(path.c_str(), &link) == 0) {
                file.exists = true, file.regular = false;  // a link to nothing
            } else if (errno != ENOENT) {
                file.failure = std::strerror(errno);
            }
            return file;
        }
        file.exists = true;
        struct stat st;
        if (fstat(fd, &st) != 0) {
            file.failure = std::strerror(errno);
        } else if (!S_ISREG(st.st_mode)) {
            file.regular = false;
        } else {
            // Write permission taken away by the owner, or not given to us.
            file.readOnly = (st.st_mode & 0222) == 0 || (access(path.c_str(), W_OK) != 0 && errno != ENOENT);
            char buffer[1 << 14];
            for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
                if (got < 0) {
                    file.failure = std::strerror(errno);
                    break;
                }
                file.text.append(buffer, static_cast<std::size_t>(got));
            }
        }
        close(fd);
        return file;
    }

    std::string Write(const std::string& path, const std::string& text, desktop::Link link) override {
        // A mimeapps.list that is a link (kept with the user's other settings
        // elsewhere) is replaced where it lies, and the link stays; any other
        // link under the name is replaced itself.
        char resolved[PATH_MAX];
        const std::string target =
            link == desktop::Link::Follow && realpath(path.c_str(), resolved) ? std::string(resolved) : path;
        MakeFolders(Folder(target));
        unixsys::RemoveLeftoversBeside(target, temporaryMark);
        struct stat st;
        const bool replaced = lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        std::string temporary;
        const int fd = unixsys::CreateTemporaryBeside(target, temporaryMark, temporary);
        if (fd < 0) return std::strerror(errno);
        int error = 0;
        for (std::size_t done = 0; done < text.size() && error == 0;) {
            ssize_t wrote = write(fd, text.data() + done, text.size() - done);
            if (wrote < 0) error = errno;
            else done += static_cast<std::size_t>(wrote);
        }
        // The mode of the file replaced, or the usual one of a new file.
        if (error == 0 && fchmod(fd, replaced ? st.st_mode & 07777 : 0644) != 0) error = errno;
        if (error == 0 && fsync(fd) != 0) error = errno;
        // Renamed while still locked, so that no one takes it for a leftover.
        if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
        if (error != 0 && unixsys::IsTemporaryOf(fd, temporary)) unlink(temporary.c_str());
        if (close(fd) != 0 && error == 0) error = errno;
        return error == 0 ? std::string() : std::strerror(error);
    }

    bool RefreshDatabase(const std::string& folder) override {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char tool[] = "update-desktop-database";
        std::string where = folder;
        char* argv[] = {tool, where.data(), nullptr};
        pid_t pid = 0;
        int status = -1;
        if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0) {
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }
        posix_spawn_file_actions_destroy(&actions);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

std::u16string RegisterSchemeWithDesktop(const std::u16string& scheme, const std::u16string&) {
    const std::string name = unixsys::Utf8(scheme);
    try {
        const std::string opener = OpenerPath();
        if (opener.empty()) {
            return unixsys::Utf16(desktop::FailureText(name, "velqor-open is neither beside velqor nor on PATH."));
        }
        char root[PATH_MAX];
        const std::string systemRoot = unixsys::SystemRoot();
        // velqor-open is started directly, its system root given as an
        // argument: no env, which would take a path with "=" for a variable.
        // It writes the link back as clicked, whatever the desktop made of it.
        desktop::Handler handler;
        handler.command = {opener, "--system-root",
                           realpath(systemRoot.c_str(), root) ? std::string(root) : systemRoot, "--from-desktop"};
        HostFiles files;
        desktop::Places places =
            desktop::PlacesFor(Variable("HOME"), Variable("XDG_DATA_HOME"), Variable("XDG_CONFIG_HOME"));
        places.genericXdgOpen = !desktop::XdgOpenDetectsDesktop(Variable);
        // The one that a browser started from here runs.
        places.xdgOpen = OnPath("xdg-open");
        return unixsys::Utf16(desktop::Register(files, places, name, handler));
    } catch (const std::exception& error) {
        return unixsys::Utf16(desktop::FailureText(name, error.what()));
    }
}

}  // namespace sys
