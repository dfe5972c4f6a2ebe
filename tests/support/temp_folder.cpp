/*
 * Makes uniquely named folders with mkdtemp and deletes each tree in the destructor of the object
 * that holds its path, or at process exit for those kept in a static list.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <stdexcept>

namespace testsupport {

namespace {
std::string MadeFolder(const std::string& under, const std::string& name) {
    std::string pattern = under + "/" + name + "-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) return "";
    return pattern;
}
}  // namespace

TempFolder::TempFolder(const std::string& name, bool inMemory) : owner_(getpid()) {
    if (inMemory) path_ = MadeFolder("/dev/shm", name);
    if (path_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        path_ = MadeFolder(tmp && *tmp ? tmp : "/tmp", name);
    }
    if (path_.empty()) throw std::runtime_error("cannot make a folder for " + name + " under the temporary folder");
}

TempFolder::~TempFolder() {
    if (getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

const std::string& FolderForTheRun(const std::string& name) {
    // Ends with the other statics, at exit() or when main returns.
    static std::list<TempFolder> folders;
    // A list never moves its elements, so references returned earlier stay valid.
    return folders.emplace_back(name).Path();
}

}  // namespace testsupport
