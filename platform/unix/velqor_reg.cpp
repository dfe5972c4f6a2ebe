// velqor-reg: reads and writes the stand-in's registry, in the system root
// that VELQOR_SYSTEM_ROOT chooses, through the same five calls the program
// makes; import and export, which delete and list, use the store itself. Keys
// are named as under HKEY_CLASSES_ROOT, without that prefix.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform.h"
#include "registry/reg_file.h"
#include "registry_db.h"
#include "unix.h"

namespace {

constexpr const char* usage =
    "usage: velqor-reg get KEY [NAME]      prints a value (NAME left out or '': the key's default value)\n"
    "       velqor-reg set KEY NAME TEXT   creates KEY and stores TEXT (REG_SZ) under NAME\n"
    "       velqor-reg setx KEY NAME TEXT  the same as REG_EXPAND_SZ (environment references expanded when run)\n"
    "       velqor-reg has KEY             exits 0 when KEY exists, 1 when not\n"
    "       velqor-reg import FILE         applies a registry file (\"Windows Registry Editor Version 5.00\",\n"
    "                                      as Velqor's undo file and the registry editor write it)\n"
    "       velqor-reg export KEY FILE     writes KEY and all below it into a registry file of that form\n"
    "  for tests:\n"
    "       velqor-reg fill KEY NAME BYTES   stores BYTES bytes of raw data (type 3)\n"
    "       velqor-reg write PREFIX COUNT    COUNT values under shared and own keys\n"
    "       velqor-reg chains PREFIX         creates key chains without end, printing each round\n"
    "       velqor-reg hold write|exclusive  holds the store's write lock or an exclusive lock, prints\n"
    "                                        \"held\" and waits until killed\n"
    "KEY is a path under HKEY_CLASSES_ROOT, e.g. 'ut2k3\\shell\\open\\command' (quoted for the shell).\n"
    "A call that fails prints its status, as \"open status 2\", and exits 1. Usage errors exit 64.\n";

// A failed call: its status on standard output, which tests read, and in
// words on standard error.
void Check(const char* what, std::int32_t status) {
    if (status == 0) return;
    std::printf("%s status %d\n", what, status);
    std::fflush(stdout);
    const char* missing = std::strcmp(what, "open") == 0    ? "there is no such key"
                          : std::strcmp(what, "query") == 0 ? "the key has no value of that name"
                                                            : nullptr;
    std::fprintf(stderr, "velqor-reg: %s: %s\n", what,
                 status == 2 && missing ? missing : unixsys::Utf8(sys::StatusText(status)).c_str());
    std::exit(1);
}

bool StartsWithNoCase(const std::string& text, const char* start) {
    return strncasecmp(text.c_str(), start, std::strlen(start)) == 0;
}

// Keys written as Windows' reg tool writes them ("HKEY_CLASSES_ROOT\...",
// "HKCR\...") would be looked for as a key of that name; say how to write them.
bool KeyNameIsUsable(const std::string& key) {
    for (const char* root : {"HKEY_CLASSES_ROOT", "HKCR"}) {
        const std::size_t length = std::strlen(root);
        if (StartsWithNoCase(key, root) && (key.size() == length || key[length] == '\\' || key[length] == '/')) {
            const std::string rest = key.size() > length ? key.substr(length + 1) : "";
            std::fprintf(stderr,
                         "velqor-reg: name the key without \"%.*s\\\": every key is under HKEY_CLASSES_ROOT, so "
                         "write '%s'\n",
                         static_cast<int>(length), key.c_str(), rest.c_str());
            return false;
        }
    }
    if (StartsWithNoCase(key, "HKEY_") || StartsWithNoCase(key, "HKLM\\") || StartsWithNoCase(key, "HKCU\\")) {
        std::fprintf(stderr, "velqor-reg: the stand-in's registry tool reaches HKEY_CLASSES_ROOT only: '%s'\n",
                     key.c_str());
        return false;
    }
    return true;
}

sys::HKey Create(const std::string& path) {
    sys::HKey key = 0;
    Check("create", sys::RegCreateKeyA(sys::hkeyClassesRoot, path.c_str(), &key));
    return key;
}

void Set(sys::HKey key, const std::string& name, std::uint32_t type, const std::string& bytes) {
    Check("set", sys::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<std::uint32_t>(bytes.size())));
}

void SetDword(sys::HKey key, const std::string& name, std::uint32_t number) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
                                    static_cast<unsigned char>(number >> 16), static_cast<unsigned char>(number >> 24)};
    Set(key, name, sys::regDword, std::string(reinterpret_cast<const char*>(bytes), 4));
}

void Close(sys::HKey key) { Check("close", sys::RegCloseKey(key)); }

bool IsAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Text between the terminal's UTF-8 and the registry's ANSI. ASCII is the
// same in both, and is passed as it is: the converter costs start-up time,
// which the tests that kill this tool mid-write depend on being short.
std::string ToAnsi(const std::string& host) { return IsAscii(host) ? host : unixsys::HostToAnsi(host); }
std::string ToHost(const std::string& ansi) { return IsAscii(ansi) ? ansi : unixsys::AnsiToHost(ansi); }

// A text up to its NUL, a number in decimal, anything else as hex bytes.
std::string Shown(std::uint32_t type, const std::vector<unsigned char>& data) {
    if (type == sys::regSz) {
        std::string text(data.begin(), data.end());
        return ToHost(text.substr(0, text.find('\0')));
    }
    if (type == sys::regDword && data.size() == 4) {
        return std::to_string(data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24);
    }
    std::string hex = "hex(" + std::to_string(type) + "):";
    char byte[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", data[i]);
        hex += byte;
    }
    return hex;
}

void Get(const std::string& path, const std::string& name) {
    sys::HKey key = 0;
    Check("open", sys::RegOpenKeyA(sys::hkeyClassesRoot, path.c_str(), &key));
    std::uint32_t type = 0, size = 0;
    Check("query", sys::RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size));
    std::vector<unsigned char> data(size);
    Check("query", sys::RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &size));
    data.resize(size);
    Close(key);
    std::printf("%s\n", Shown(type, data).c_str());
}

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
        Set(key, "done", sys::regSz, std::string("yes", 4));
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

// The store itself, for what the five registry functions cannot do: delete
// and list.
unixsys::RegistryDb& Store() {
    static std::unique_ptr<unixsys::RegistryDb> db;
    if (!db) Check("open", unixsys::RegistryDb::Open(unixsys::RegistryStorePath(), db));
    return *db;
}

std::vector<unixsys::RegName> Names(std::u16string_view path) {
    std::vector<unixsys::RegName> names;
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t end = path.find(u'\\', from);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > from) {
            const std::u16string_view name = path.substr(from, end - from);
            names.push_back({unixsys::Utf8(name), unixsys::Utf8(unixsys::FoldCase(name))});
        }
        from = end + 1;
    }
    return names;
}

// The root that a registry file names, and the key path below it.
bool SplitRoot(const std::u16string& path, std::int64_t& root, std::u16string& below) {
    const struct {
        const char16_t* name;
        std::int64_t id;
    } roots[] = {{u"HKEY_CLASSES_ROOT", unixsys::classesRootId},
                 {u"HKEY_CURRENT_USER", unixsys::currentUserId},
                 {u"HKEY_LOCAL_MACHINE", unixsys::localMachineId},
                 {u"HKEY_USERS", unixsys::usersId}};
    const std::u16string folded = unixsys::FoldCase(path);
    for (const auto& r : roots) {
        const std::u16string name = r.name;
        if (folded.compare(0, name.size(), name) == 0 && (folded.size() == name.size() || folded[name.size()] == u'\\')) {
            root = r.id;
            below = path.substr(std::min(path.size(), name.size() + 1));
            return true;
        }
    }
    return false;
}

std::string ReadHostFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "velqor-reg: %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
    std::string bytes;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// Texts go into the store as the ANSI functions write them.
std::string StoredBytes(const regfile::Value& value) {
    std::string bytes(value.data.begin(), value.data.end());
    if (value.type != sys::regSz && value.type != sys::regExpandSz && value.type != sys::regMultiSz) return bytes;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return sys::ToAnsi(text);
}

// The whole file is read and checked before the store is touched.
void Import(const char* path) {
    std::vector<regfile::Key> keys;
    std::u16string error;
    if (!regfile::Parse(ReadHostFile(path), keys, error)) {
        std::fprintf(stderr, "velqor-reg: %s: %s\n", path, unixsys::Utf8(error).c_str());
        std::exit(1);
    }
    std::vector<std::pair<std::int64_t, std::u16string>> places;
    for (const regfile::Key& key : keys) {
        std::int64_t root = 0;
        std::u16string below;
        if (!SplitRoot(key.path, root, below)) {
            std::fprintf(stderr, "velqor-reg: %s: the key [%s] is under no root the stand-in knows\n", path,
                         unixsys::Utf8(key.path).c_str());
            std::exit(1);
        }
        places.emplace_back(root, below);
    }
    unixsys::RegistryDb& db = Store();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const regfile::Key& key = keys[i];
        const std::vector<unixsys::RegName> names = Names(places[i].second);
        std::int64_t id = 0;
        if (key.remove) {
            if (names.empty()) continue;  // a root is never deleted
            const std::int32_t status = db.FindKey(places[i].first, names, id);
            if (status != sys::statusFileNotFound) Check("open", status);
            if (status == 0) Check("delete", db.DeleteKey(id));
            continue;
        }
        Check("create", db.CreateKey(places[i].first, names, id));
        for (const regfile::Value& value : key.values) {
            const std::string folded = unixsys::Utf8(unixsys::FoldCase(value.name));
            if (value.remove) {
                Check("delete", db.DeleteValue(id, folded));
                continue;
            }
            const std::string bytes = StoredBytes(value);
            Check("set", db.SetValue(id, {unixsys::Utf8(value.name), folded}, value.type, bytes.data(),
                                     static_cast<std::uint32_t>(bytes.size())));
        }
    }
}

void ExportKey(unixsys::RegistryDb& db, std::int64_t id, const std::u16string& path, std::vector<regfile::Key>& out) {
    regfile::Key key{path, false, {}};
    std::vector<std::pair<std::string, unixsys::RegData>> values;
    Check("query", db.Values(id, values));
    for (const auto& [name, data] : values) {
        regfile::Value value;
        value.name = unixsys::Utf16(name);
        value.type = data.type;
        if (data.type == sys::regSz || data.type == sys::regExpandSz || data.type == sys::regMultiSz) {
            for (char16_t c : sys::FromAnsi(data.bytes)) {
                value.data.push_back(static_cast<unsigned char>(c & 0xff));
                value.data.push_back(static_cast<unsigned char>(c >> 8));
            }
        } else {
            value.data.assign(data.bytes.begin(), data.bytes.end());
        }
        key.values.push_back(std::move(value));
    }
    out.push_back(std::move(key));
    std::vector<std::pair<std::int64_t, std::string>> subkeys;
    Check("open", db.Subkeys(id, subkeys));
    for (const auto& [subkey, name] : subkeys) ExportKey(db, subkey, path + u"\\" + unixsys::Utf16(name), out);
}

// As the registry editor exports a key: the key, its values, then each
// subkey in turn.
void Export(const std::string& ansiKey, const char* path) {
    unixsys::RegistryDb& db = Store();
    std::int64_t id = 0;
    Check("open", db.FindKey(unixsys::classesRootId, Names(sys::FromAnsi(ansiKey)), id));
    std::vector<regfile::Key> keys;
    ExportKey(db, id, u"HKEY_CLASSES_ROOT\\" + sys::FromAnsi(ansiKey), keys);
    const std::string bytes = regfile::Format(keys);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "velqor-reg: %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // Keys, names and texts arrive as the terminal's UTF-8 and go to the
    // registry as ANSI, as the program's own do.
    std::vector<std::string> ansi;
    for (int i = 2; i < argc; ++i) ansi.push_back(ToAnsi(argv[i]));
    auto arg = [&](int i) { return ansi[static_cast<std::size_t>(i - 2)]; };
    const bool named = command == "get" || command == "set" || command == "setx" || command == "has" || command == "fill";
    if (named && argc > 2 && !KeyNameIsUsable(argv[2])) return 64;
    if (command == "get" && (argc == 3 || argc == 4)) {
        Get(arg(2), argc == 4 ? arg(3) : "");
    } else if (command == "set" && argc == 5) {
        sys::HKey key = Create(arg(2));
        Set(key, arg(3), sys::regSz, arg(4) + '\0');
        Close(key);
    } else if (command == "setx" && argc == 5) {
        sys::HKey key = Create(arg(2));
        Set(key, arg(3), sys::regExpandSz, arg(4) + '\0');
        Close(key);
    } else if (command == "import" && argc == 3) {
        Import(argv[2]);
    } else if (command == "export" && argc == 4) {
        if (!KeyNameIsUsable(argv[2])) return 64;
        Export(arg(2), argv[3]);
    } else if (command == "hold" && argc == 3) {
        Hold(argv[2]);
    } else if (command == "has" && argc == 3) {
        sys::HKey key = 0;
        const bool found = sys::RegOpenKeyA(sys::hkeyClassesRoot, arg(2).c_str(), &key) == 0;
        if (found) Close(key);
        return found ? 0 : 1;
    } else if (command == "fill" && argc == 5) {
        sys::HKey key = Create(arg(2));
        Set(key, arg(3), sys::regBinary, std::string(std::strtoul(argv[4], nullptr, 10), 'x'));
        Close(key);
    } else if (command == "write" && argc == 4) {
        Write(argv[2], std::atoi(argv[3]));
    } else if (command == "chains" && argc == 3) {
        Chains(argv[2]);
    } else {
        std::fputs(usage, command == "-h" || command == "--help" ? stdout : stderr);
        return command == "-h" || command == "--help" ? 0 : 64;
    }
    return 0;
}
