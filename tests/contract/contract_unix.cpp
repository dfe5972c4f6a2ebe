/*
 * Implements the contract helpers for the non-Windows build: Windows paths go through
 * unixsys::HostPath to host files, and ordinary file and environment calls do the rest.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "contract.h"
#include "platform.h"
#include "support/test_files.h"
#include "unix.h"

namespace contract {

bool UnderWine() { return false; }

std::string FreshKeyName() {
    static unsigned counter = 0;
    // The process id separates test programs running side by side, the counter the calls within
    // one: process 812 gets velqor-contract-812-1, then velqor-contract-812-2.
    return "velqor-contract-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// Keys live in the test's own system root, which is thrown away.
void DeleteKey(const std::string&) {}

std::string ProbeBuilt() { return CONTRACT_PROBE; }

void CopyTo(const std::string& hostFile, const std::u16string& windowsPath) {
    std::filesystem::copy_file(hostFile, unixsys::HostPath(sys::ToAnsi(windowsPath)),
                               std::filesystem::copy_options::overwrite_existing);
}

// The result is ignored, so a file that does not exist is no error.
void Remove(const std::u16string& windowsPath) { unlink(unixsys::HostPath(sys::ToAnsi(windowsPath)).c_str()); }

void SetEnvironment(const char* name, const std::u16string& value) {
    setenv(name, unixsys::Utf8(value).c_str(), 1);
}

}  // namespace contract
