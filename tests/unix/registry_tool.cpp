// A registry client that tests start as a separate process, in the system root
// that VELQOR_SYSTEM_ROOT names.
//
//   registry_tool set KEY NAME TEXT       creates KEY, stores TEXT as REG_SZ
//   registry_tool setx KEY NAME TEXT      the same as REG_EXPAND_SZ
//   registry_tool fill KEY NAME BYTES     creates KEY, stores BYTES bytes (type 3)
//   registry_tool get KEY NAME            prints the value's text
//   registry_tool write PREFIX COUNT      COUNT values under shared and own keys
//   registry_tool chains PREFIX           key chains without end (see below)
//   registry_tool hold write|exclusive    holds the store's write lock (a write
//                                         transaction left open) or an exclusive
//                                         lock on it, prints "held", and waits
//                                         until killed
//
// Prints "status N" for a call that failed and exits 1; exits 0 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

#include "platform.h"
#include "unix.h"

namespace {

void Check(const char* what, std::int32_t status) {
    if (status == 0) return;
    std::printf("%s status %d\n", what, status);
    std::exit(1);
}

sys::HKey Create(const std::string& path) {
    sys::HKey key = 0;
    Check("create", sys::RegCreateKeyA(sys::HKEY_CLASSES_ROOT, path.c_str(), &key));
    return key;
}

void Set(sys::HKey key, const std::string& name, std::uint32_t type, const std::string& bytes) {
    Check("set", sys::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<std::uint32_t>(bytes.size())));
}

void SetDword(sys::HKey key, const std::string& name, std::uint32_t number) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
                                    static_cast<unsigned char>(number >> 16), static_cast<unsigned char>(number >> 24)};
    Set(key, name, sys::REG_DWORD, std::string(reinterpret_cast<const char*>(bytes), 4));
}

void Close(sys::HKey key) { Check("close", sys::RegCloseKey(key)); }

// Half the values go to the writer's own key, half to new nested keys that
// every writer creates in the same order, so that two creates of one key
// meet.
void Write(const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string path = i % 2 ? "Race\\Shared\\k" + std::to_string(i) + "\\deep" : "Race\\Own\\" + prefix;
        sys::HKey key = Create(path);
        SetDword(key, prefix + "-" + std::to_string(i), static_cast<std::uint32_t>(i));
        Close(key);
    }
}

// Round i creates Chains\PREFIX-i\a\b\c in one call, stores the value "done"
// in it, then prints i: a printed round is one whose calls all returned.
[[noreturn]] void Chains(const std::string& prefix) {
    for (int i = 0;; ++i) {
        sys::HKey key = Create("Chains\\" + prefix + "-" + std::to_string(i) + "\\a\\b\\c");
        Set(key, "done", sys::REG_SZ, std::string("yes", 4));
        Close(key);
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

// Another process busy with the store, as SQLite lets one be. The store
// exists already; the registry functions are not used here, since their open
// store would keep this process from taking the exclusive lock.
[[noreturn]] void Hold(const std::string& kind) {
    sqlite3* db = nullptr;
    if (sqlite3_open(unixsys::RegistryStorePath().c_str(), &db) != SQLITE_OK) std::exit(1);
    const std::string sql = kind == "exclusive"
                                ? "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                                  "INSERT INTO keys(parent, name, folded) VALUES(1, 'Holder', 'HOLDER');"
                                : "BEGIN IMMEDIATE; INSERT INTO keys(parent, name, folded) VALUES(1, 'Holder', 'HOLDER');";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("hold failed: %s\n", error);
        std::exit(1);
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "set" && argc == 5) {
        sys::HKey key = Create(argv[2]);
        Set(key, argv[3], sys::REG_SZ, std::string(argv[4]) + '\0');
        Close(key);
    } else if (command == "setx" && argc == 5) {
        sys::HKey key = Create(argv[2]);
        Set(key, argv[3], 2, std::string(argv[4]) + '\0');
        Close(key);
    } else if (command == "hold" && argc == 3) {
        Hold(argv[2]);
    } else if (command == "fill" && argc == 5) {
        sys::HKey key = Create(argv[2]);
        Set(key, argv[3], 3, std::string(std::strtoul(argv[4], nullptr, 10), 'x'));
        Close(key);
    } else if (command == "get" && argc == 4) {
        sys::HKey key = 0;
        Check("open", sys::RegOpenKeyA(sys::HKEY_CLASSES_ROOT, argv[2], &key));
        char buffer[256] = {};
        std::uint32_t size = sizeof buffer - 1;
        Check("query", sys::RegQueryValueExA(key, argv[3], nullptr, nullptr,
                                             reinterpret_cast<unsigned char*>(buffer), &size));
        Close(key);
        std::printf("%s\n", buffer);
    } else if (command == "write" && argc == 4) {
        Write(argv[2], std::atoi(argv[3]));
    } else if (command == "chains" && argc == 3) {
        Chains(argv[2]);
    } else {
        std::fprintf(stderr, "usage: registry_tool set|setx|fill|get|write|chains|hold ...\n");
        return 2;
    }
    return 0;
}
