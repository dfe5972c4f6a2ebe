// velqor-reg: reads and writes the stand-in's registry, in the system root
// that VELQOR_SYSTEM_ROOT chooses, through the same five calls the program
// makes. Keys are named as under HKEY_CLASSES_ROOT, without that prefix, or
// with their root in front as Windows' reg tool names them (HKCU\...). It
// also shows and sets whom the system root stands for: an administrator or a
// standard user, and imports and exports registry files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"
#include "registry/reg_file.h"
#include "registry_db.h"
#include "registry_tool.h"
#include "unix.h"

namespace {

constexpr const char* usage =
    "usage: velqor-reg get KEY [NAME]      prints a value (NAME left out or '': the key's default value)\n"
    "       velqor-reg set KEY NAME TEXT   creates KEY and stores TEXT (REG_SZ) under NAME\n"
    "       velqor-reg setx KEY NAME TEXT  the same as REG_EXPAND_SZ (environment references expanded when run)\n"
    "       velqor-reg has KEY             exits 0 when KEY exists, 1 when not\n"
    "       velqor-reg import FILE         applies a registry file (\"Windows Registry Editor Version 5.00\",\n"
    "                                      as Velqor's undo file and the registry editor write it), all or\n"
    "                                      nothing: a line that fails is named, and nothing is changed\n"
    "       velqor-reg export KEY FILE     writes KEY and all below it into a registry file of that form\n"
    "       velqor-reg user                prints whom the system root stands for: administrator or standard\n"
    "       velqor-reg user administrator|standard\n"
    "                                      sets it; a standard user reads HKEY_LOCAL_MACHINE, but every\n"
    "                                      write there gives status 5 (Access is denied)\n"
    "  for tests:\n"
    "       velqor-reg fill KEY NAME BYTES   stores BYTES bytes of raw data (type 3)\n"
    "       velqor-reg write PREFIX COUNT    COUNT values under shared and own keys\n"
    "       velqor-reg chains PREFIX         creates key chains without end, printing each round\n"
    "       velqor-reg hold write|exclusive  holds the store's write lock or an exclusive lock, prints\n"
    "                                        \"held\" and waits until killed\n"
    "KEY is a path under HKEY_CLASSES_ROOT, e.g. 'ut2k3\\shell\\open\\command' (quoted for the shell):\n"
    "the merged view of HKEY_LOCAL_MACHINE\\Software\\Classes and HKEY_CURRENT_USER\\Software\\Classes,\n"
    "where a key of the user's wins. A path that starts with a root names a key below it:\n"
    "HKCU\\ or HKEY_CURRENT_USER\\, HKLM\\ or HKEY_LOCAL_MACHINE\\, HKU\\ or HKEY_USERS\\, HKCR\\.\n"
    "A call that fails prints its status, as \"open status 2\", and exits 1. Usage errors exit 64.\n"
    "The system root is the folder that VELQOR_SYSTEM_ROOT names, else $XDG_DATA_HOME/velqor/system\n"
    "(~/.local/share/velqor/system); in a new terminal, set it as the program's undo line does.\n";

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

// A key: its root and the path below it.
struct Key {
    sys::HKey root = sys::hkeyClassesRoot;
    std::string path;
};

// A key path with its root in front, as Windows' reg tool writes it, or one
// below HKEY_CLASSES_ROOT. False, with the reason said, for a root that the
// stand-in does not have.
bool ParseKey(const std::string& text, Key& key) {
    const sys::HKey users = static_cast<sys::HKey>(static_cast<std::intptr_t>(std::int32_t(0x80000003u)));
    const struct {
        const char* name;
        sys::HKey root;
    } roots[] = {
        {"HKEY_CLASSES_ROOT", sys::hkeyClassesRoot}, {"HKCR", sys::hkeyClassesRoot},
        {"HKEY_CURRENT_USER", sys::hkeyCurrentUser}, {"HKCU", sys::hkeyCurrentUser},
        {"HKEY_LOCAL_MACHINE", sys::hkeyLocalMachine}, {"HKLM", sys::hkeyLocalMachine},
        {"HKEY_USERS", users}, {"HKU", users},
    };
    for (const auto& r : roots) {
        const std::size_t length = std::strlen(r.name);
        if (StartsWithNoCase(text, r.name) && (text.size() == length || text[length] == '\\')) {
            key = {r.root, text.size() > length ? text.substr(length + 1) : ""};
            return true;
        }
    }
    if (StartsWithNoCase(text, "HKEY_")) {
        std::fprintf(stderr, "velqor-reg: the stand-in has no such root: '%s'\n", text.c_str());
        return false;
    }
    key = {sys::hkeyClassesRoot, text};
    return true;
}

sys::HKey Create(const Key& path) {
    sys::HKey key = 0;
    Check("create", sys::RegCreateKeyA(path.root, path.path.c_str(), &key));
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

void Get(const Key& path, const std::string& name) {
    sys::HKey key = 0;
    Check("open", sys::RegOpenKeyA(path.root, path.path.c_str(), &key));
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
        sys::HKey key = Create({sys::hkeyClassesRoot, path});
        SetDword(key, prefix + "-" + std::to_string(i), static_cast<std::uint32_t>(i));
        Close(key);
    }
}

// Round i creates Chains\PREFIX-i\a\b\c in one call, stores the value "done"
// in it, then prints i: a printed round is one whose calls all returned.
[[noreturn]] void Chains(const std::string& prefix) {
    for (int i = 0;; ++i) {
        sys::HKey key = Create({sys::hkeyClassesRoot, "Chains\\" + prefix + "-" + std::to_string(i) + "\\a\\b\\c"});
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

bool IsText(std::uint32_t type) { return type == sys::regSz || type == sys::regExpandSz || type == sys::regMultiSz; }

// Texts as the store keeps them: ANSI, as the ANSI functions write them.
std::string StoredBytes(const regfile::Value& value) {
    std::string bytes(value.data.begin(), value.data.end());
    if (!IsText(value.type)) return bytes;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return sys::ToAnsi(text);
}

// A key of the file, where the store has it, with the lines it and its
// values are on.
struct ImportedKey {
    const regfile::Key& key;
    Key place;
    std::size_t line;
    std::vector<std::size_t> valueLines;
};

// A call of the import failed: nothing of the file is kept. The line and
// the status on standard output, which tests read, and in words on standard
// error.
[[noreturn]] void ImportFailed(const char* file, std::size_t line, const std::string& what, const std::string& entry,
                               std::int32_t status) {
    unixsys::EndChanges(false);
    std::printf("line %zu: %s status %d\n", line, what.c_str(), status);
    std::fflush(stdout);
    std::fprintf(stderr, "velqor-reg: %s: line %zu: %s: %s\n", file, line, entry.c_str(),
                 unixsys::Utf8(sys::StatusText(status)).c_str());
    std::fprintf(stderr, "velqor-reg: nothing was imported: the registry is as it was\n");
    std::exit(1);
}

// As the registry editor imports: removals, then each key made and its
// values set, through the registry functions, so that HKEY_CLASSES_ROOT is
// the merged view and a standard user's writes to the machine are refused.
// The whole file is read and checked before the store is touched, and the
// store takes all of it or, when a line fails, none of it.
void Import(const char* path) {
    const std::string bytes = ReadHostFile(path);
    std::vector<regfile::Key> keys;
    std::u16string error;
    if (!regfile::Parse(bytes, keys, error)) {
        std::fprintf(stderr, "velqor-reg: %s: %s\n", path, unixsys::Utf8(error).c_str());
        std::exit(1);
    }
    std::vector<ImportedKey> places;
    for (const regfile::Key& key : keys) {
        ImportedKey place{key, {}, key.line, {}};
        for (const regfile::Value& value : key.values) place.valueLines.push_back(value.line);
        if (!ParseKey(sys::ToAnsi(key.path), place.place) || place.place.path.empty()) {
            std::fprintf(stderr, "velqor-reg: %s: line %zu: the key [%s] is not below a root of the stand-in\n", path,
                         place.line, unixsys::Utf8(key.path).c_str());
            std::exit(1);
        }
        places.push_back(std::move(place));
    }
    // What was put back, one line a key, said once all of it is kept.
    std::string said;
    Check("import", unixsys::BeginChanges());
    for (const ImportedKey& place : places) {
        const std::string named = "[" + std::string(place.key.remove ? "-" : "") + unixsys::Utf8(place.key.path) + "]";
        const char* const subKey = place.place.path.c_str();
        if (place.key.remove) {
            const std::int32_t status = unixsys::DeleteKeyTree(place.place.root, subKey);
            if (status != 0 && status != sys::statusFileNotFound) {
                ImportFailed(path, place.line, "delete", named, status);
            }
            said += "  " + named + (status == 0 ? " removed, with all below it\n" : " was not there\n");
            continue;
        }
        std::string setNames, removedNames, absentNames;
        auto add = [](std::string& list, const std::string& name) { list += (list.empty() ? "" : ", ") + name; };
        sys::HKey handle = 0;
        if (std::int32_t status = sys::RegCreateKeyA(place.place.root, subKey, &handle)) {
            ImportFailed(path, place.line, "create", named, status);
        }
        for (std::size_t i = 0; i < place.key.values.size(); ++i) {
            const regfile::Value& value = place.key.values[i];
            const std::string name = sys::ToAnsi(value.name);
            const std::string valueName = value.name.empty() ? "@" : "\"" + unixsys::Utf8(value.name) + "\"";
            std::int32_t status = 0;
            if (value.remove) {
                status = unixsys::DeleteValue(handle, name.c_str());
                if (status == sys::statusFileNotFound) {
                    status = 0;
                    add(absentNames, valueName);
                } else if (status == 0) {
                    add(removedNames, valueName);
                }
            } else {
                add(setNames, valueName);
                const std::string data = StoredBytes(value);
                status = sys::RegSetValueExA(handle, name.c_str(), 0, value.type,
                                             reinterpret_cast<const unsigned char*>(data.data()),
                                             static_cast<std::uint32_t>(data.size()));
            }
            if (status != 0) {
                ImportFailed(path, place.valueLines[i], value.remove ? "delete" : "set", named + " " + valueName,
                             status);
            }
        }
        Close(handle);
        std::string done;
        if (!setNames.empty()) done += " set " + setNames + ";";
        if (!removedNames.empty()) done += " removed " + removedNames + ";";
        if (!absentNames.empty()) done += " not there to remove " + absentNames + ";";
        if (done.empty()) done = " the key is there;";
        done.back() = '\n';
        said += "  " + named + done;
    }
    if (std::int32_t status = unixsys::EndChanges(true)) {
        std::printf("import status %d\n", status);
        std::fflush(stdout);
        std::fprintf(stderr, "velqor-reg: %s: %s\n", path, unixsys::Utf8(sys::StatusText(status)).c_str());
        std::fprintf(stderr, "velqor-reg: nothing was imported: the registry is as it was\n");
        std::exit(1);
    }
    std::printf("velqor-reg: imported %s into the system root %s:\n%s", path, unixsys::SystemRoot().c_str(),
                said.empty() ? "  the file holds no keys: nothing was changed\n" : said.c_str());
}

void ExportKey(const Key& key, const std::u16string& path, std::vector<regfile::Key>& out) {
    std::vector<std::string> subkeys;
    std::vector<std::pair<std::string, unixsys::RegData>> values;
    Check("open", unixsys::ListKey(key.root, key.path.c_str(), subkeys, values));
    regfile::Key exported{path, false, {}};
    for (const auto& [name, data] : values) {
        regfile::Value value;
        value.name = unixsys::Utf16(name);
        value.type = data.type;
        if (IsText(data.type)) {
            value.data = regfile::TextData(sys::FromAnsi(data.bytes));
            value.data.resize(value.data.size() - 2);  // the bytes hold their own NUL
        } else {
            value.data.assign(data.bytes.begin(), data.bytes.end());
        }
        exported.values.push_back(std::move(value));
    }
    out.push_back(std::move(exported));
    for (const std::string& name : subkeys) {
        ExportKey({key.root, key.path + "\\" + sys::ToAnsi(unixsys::Utf16(name))}, path + u"\\" + unixsys::Utf16(name), out);
    }
}

// As the registry editor exports a key: the key, its values, then each
// subkey in turn, in the order of their names.
void Export(const Key& key, const char* path) {
    const char* rootName = key.root == sys::hkeyCurrentUser    ? "HKEY_CURRENT_USER\\"
                           : key.root == sys::hkeyLocalMachine ? "HKEY_LOCAL_MACHINE\\"
                           : key.root == sys::hkeyClassesRoot  ? "HKEY_CLASSES_ROOT\\"
                                                               : "HKEY_USERS\\";
    std::vector<regfile::Key> keys;
    ExportKey(key, sys::FromAnsi(rootName + key.path), keys);
    const std::string bytes = regfile::Format(keys);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "velqor-reg: %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
}

// Shows or sets whom the system root stands for.
int User(int argc, char** argv) {
    std::unique_ptr<unixsys::RegistryDb> db;
    Check("open", unixsys::RegistryDb::Open(unixsys::RegistryStorePath(), db));
    if (argc == 3) {
        const bool standard = std::strcmp(argv[2], "standard") == 0;
        Check("set", db->SetStandardUser(standard));
        return 0;
    }
    bool standard = false;
    Check("query", db->StandardUser(standard));
    std::printf("%s\n", standard ? "standard" : "administrator");
    return 0;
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
    Key key;
    if (named && argc > 2 && !ParseKey(arg(2), key)) return 64;
    if (command == "get" && (argc == 3 || argc == 4)) {
        Get(key, argc == 4 ? arg(3) : "");
    } else if (command == "set" && argc == 5) {
        sys::HKey handle = Create(key);
        Set(handle, arg(3), sys::regSz, arg(4) + '\0');
        Close(handle);
    } else if (command == "setx" && argc == 5) {
        sys::HKey handle = Create(key);
        Set(handle, arg(3), sys::regExpandSz, arg(4) + '\0');
        Close(handle);
    } else if (command == "user" && (argc == 2 || (argc == 3 && (std::strcmp(argv[2], "standard") == 0 ||
                                                                 std::strcmp(argv[2], "administrator") == 0)))) {
        return User(argc, argv);
    } else if (command == "import" && argc == 3) {
        Import(argv[2]);
    } else if (command == "export" && argc == 4) {
        Key key;
        if (!ParseKey(arg(2), key)) return 64;
        Export(key, argv[3]);
    } else if (command == "hold" && argc == 3) {
        Hold(argv[2]);
    } else if (command == "has" && argc == 3) {
        sys::HKey handle = 0;
        const bool found = sys::RegOpenKeyA(key.root, key.path.c_str(), &handle) == 0;
        if (found) Close(handle);
        return found ? 0 : 1;
    } else if (command == "fill" && argc == 5) {
        sys::HKey handle = Create(key);
        Set(handle, arg(3), sys::regBinary, std::string(std::strtoul(argv[4], nullptr, 10), 'x'));
        Close(handle);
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
