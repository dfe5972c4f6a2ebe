// Time per registry call on a fresh store in a throwaway system root:
//   bench-registry [COUNT]   (run by hand; not in the table of tools/bench)
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform.h"

namespace {

// Passes call the index 0 to count - 1 and divides the total wall time by count, so whatever the
// lambda itself does, such as building a name, is part of the figure. A nonzero status ends the
// program with code 1 before a figure is printed.
void Time(const char* what, int count, const std::function<std::int32_t(int)>& call) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (std::int32_t status = call(i)) {
            std::printf("%s: status %d\n", what, status);
            std::exit(1);
        }
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    std::printf("%-40s %8.1f us per call\n", what, spent.count() / count);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    char root[] = "/tmp/velqor-bench-XXXXXX";
    if (!mkdtemp(root)) return 1;
    // Set before the first registry call, so that the keys below go to the throwaway root.
    setenv("VELQOR_SYSTEM_ROOT", root, 1);

    sys::HKey key = 0;
    sys::RegCreateKeyA(sys::hkeyClassesRoot, "Bench\\Shell\\open\\command", &key);
    const std::string text = "\"c:\\ut2003\\system\\velqor.exe\" \"%1\"";
    const auto* data = reinterpret_cast<const unsigned char*>(text.c_str());
    // The size counts the terminating NUL, as REG_SZ data does: 34 characters give 35 bytes.
    const auto size = static_cast<std::uint32_t>(text.size() + 1);

    Time("RegSetValueExA, one value rewritten", count,
         [&](int) { return sys::RegSetValueExA(key, "", 0, sys::regSz, data, size); });
    Time("RegSetValueExA, a new value each call", count, [&](int i) {
        return sys::RegSetValueExA(key, ("v" + std::to_string(i)).c_str(), 0, sys::regSz, data, size);
    });
    // Create and close are timed together as one call, on a quarter of the rounds: 20000 gives
    // 5000 new keys.
    Time("RegCreateKeyA of a new key + close", count / 4, [&](int i) {
        sys::HKey made = 0;
        std::int32_t status = sys::RegCreateKeyA(sys::hkeyClassesRoot, ("Bench\\k" + std::to_string(i)).c_str(), &made);
        return status ? status : sys::RegCloseKey(made);
    });
    // The path is typed in lower case although the key was created as Bench\Shell, so the lookup
    // must ignore case to succeed.
    Time("RegOpenKeyA of 4 levels + close", count, [&](int) {
        sys::HKey opened = 0;
        std::int32_t status = sys::RegOpenKeyA(sys::hkeyClassesRoot, "bench\\shell\\open\\command", &opened);
        return status ? status : sys::RegCloseKey(opened);
    });
    Time("RegQueryValueExA, two phases", count, [&](int) {
        unsigned char buffer[128];
        std::uint32_t type = 0, needed = 0;
        // The null buffer asks only for the size. The second query then takes needed as the
        // buffer's size, so the stored text has to stay within 128 bytes.
        std::int32_t status = sys::RegQueryValueExA(key, "", nullptr, &type, nullptr, &needed);
        return status ? status : sys::RegQueryValueExA(key, "", nullptr, &type, buffer, &needed);
    });
    sys::RegCloseKey(key);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
