/*
 * Does plain POSIX and stream file work for tests on Windows paths, each of which Host first turns
 * into a host path. FreshFolder selects a new system root through the environment, so tests call
 * it before they use paths on drive c.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "unix.h"

namespace testfiles {

namespace {
std::string Host(const std::u16string& path) { return unixsys::HostPath(sys::ToAnsi(path)); }
}  // namespace

std::u16string FreshFolder() {
    setenv("VELQOR_SYSTEM_ROOT", testsupport::FolderForTheRun().c_str(), 1);
    MakeFolder(u"c:\\work");
    // The name is the same on each call; what makes the folder fresh is the new root beneath it.
    return u"c:\\work";
}

void EnterFolder(const std::u16string& path) {
    if (chdir(Host(path).c_str()) != 0) std::abort();
}

void WriteFile(const std::u16string& path, const std::string& contents) {
    std::ofstream(Host(path), std::ios::binary) << contents;
}

void WriteProgram(const std::u16string& path, const std::string& contents) {
    WriteFile(path, contents);
    chmod(Host(path).c_str(), 0755);
}

void MakeFolder(const std::u16string& path) {
    std::string host = Host(path);
    // Makes one level per pass, "/a" then "/a/b"; at npos, substr yields the whole path. Levels
    // that exist make mkdir fail harmlessly.
    for (std::size_t at = host.find('/', 1);; at = host.find('/', at + 1)) {
        mkdir(host.substr(0, at).c_str(), 0755);
        if (at == std::string::npos) break;
    }
}

bool IsFile(const std::u16string& path) {
    struct stat st;
    return stat(Host(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadFile(const std::u16string& path) {
    std::ifstream in(Host(path), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void MakeGame(const std::u16string& folder, const std::u16string& exe) {
    MakeFolder(folder + u"\\system");
    WriteFile(folder + u"\\system\\" + exe, "game");
}

}  // namespace testfiles
