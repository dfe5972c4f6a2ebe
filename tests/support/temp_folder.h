// Throwaway folders for the Linux tests. Each is made fresh under the
// temporary folder ($TMPDIR, else /tmp) and removed with everything in it when
// it ends; a full test run leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class TempFolder {
public:
    // The folder's name starts with `name`. `inMemory` puts it in /dev/shm
    // where there is one (for tests that sync many files).
    explicit TempFolder(const std::string& name = "velqor-test", bool inMemory = false);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    // A forked child (a death test) that ends through exit() leaves the
    // folder to the process that made it.
    pid_t owner_;
};

// A fresh folder that lasts until the process ends, and is removed then.
const std::string& FolderForTheRun(const std::string& name = "velqor-test");

}  // namespace testsupport
