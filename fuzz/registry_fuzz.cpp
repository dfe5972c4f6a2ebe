// Random sequences of registry calls on the stand-in's real store, checked
// call by call against a plain in-memory model of the registry: names matched
// without regard to case, nested create, doubled backslashes, handles that die
// when closed, the same handle for no subkey, the closing NUL of a text, the
// two-phase query, and the statuses 0, 2, 6, 161, 234 and 998.
#include <ftw.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "fuzz_support.h"

namespace {

using sys::HKey;

const HKey currentUser = static_cast<HKey>(static_cast<std::intptr_t>(std::int32_t(0x80000001u)));

std::string root;
sqlite3* cleaner = nullptr;  // empties the store before each input

// ---------------------------------------------------------------------------
// The model.

// Windows-1252 upper case, as a table: ASCII letters, the Latin-1 letters
// (not the division sign), and the four pairs that lie elsewhere.
std::string Fold(const std::string& ansi) {
    std::string folded = ansi;
    for (char& ch : folded) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) ch = static_cast<char>(c - 0x20);
        if (c == 0x9A || c == 0x9C || c == 0x9E) ch = static_cast<char>(c - 0x10);
        if (c == 0xFF) ch = static_cast<char>(0x9F);
    }
    return folded;
}

struct Value {
    std::uint32_t type;
    std::string bytes;
};

struct Model {
    // Keys by their folded full path ("U\NAME\..." under the current user's
    // Fuzz key, "R\..." under the classes root's), each with its values.
    std::map<std::string, std::map<std::string, Value>> keys;
};

struct Handle {
    HKey real;
    std::string key;  // the model key it stands for
    bool open;
};

// ---------------------------------------------------------------------------
// Reading the fuzzer's bytes; past the end every byte reads as 0.

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Byte() {
        if (!size) return 0;
        --size;
        return *data++;
    }
};

// Few letters, so that names meet in other letter case: \xE9/\xC9 é/É,
// \xFF/\x9F ÿ/Ÿ, \x9A/\x8A š/Š, \xB5 µ and \xDF ß have no partner.
constexpr char keyLetters[] = "aAbBzZ\xE9\xC9\xFF\x9F\x9A\x8A\xB5\xDF .";
constexpr char valueLetters[] = "aAbB\xE9\xC9\xFF\x9F \\";

std::string Name(Reader& in, const char* letters, std::size_t count, std::size_t length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += letters[in.Byte() % count];
    return name;
}

// A key path of up to three names; the flags add a leading, a closing or a
// doubled backslash.
std::string KeyPath(Reader& in) {
    const std::uint8_t shape = in.Byte();
    const std::size_t names = shape % 4;
    std::string path = shape & 0x10 ? "\\" : "";
    for (std::size_t i = 0; i < names; ++i) {
        if (i > 0) path += shape & 0x40 && i == 1 ? "\\\\" : "\\";
        path += Name(in, keyLetters, sizeof keyLetters - 1, 1 + in.Byte() % 3);
    }
    if (shape & 0x20) path += "\\";
    return path;
}

// The folded names of a path, or false when it is a bad path: one that
// starts with a backslash, unless it follows a base's "Fuzz\". Doubled and
// closing backslashes separate nothing.
bool SplitPath(const std::string& path, bool afterBase, std::vector<std::string>& names) {
    if (!afterBase && !path.empty() && path[0] == '\\') return false;
    std::size_t from = 0;
    while (from < path.size()) {
        std::size_t end = path.find('\\', from);
        if (end == std::string::npos) end = path.size();
        if (end > from) names.push_back(Fold(path.substr(from, end - from)));
        from = end + 1;
    }
    return true;
}

constexpr std::int32_t badPath = 161, noAccess = 998;

class Run {
public:
    explicit Run(Reader in) : in_(in) {
        for (HKey base : {currentUser, sys::hkeyClassesRoot}) {
            HKey key = 0;
            FUZZ_REQUIRE(sys::RegCreateKeyA(base, "Fuzz", &key) == 0 && key != 0, "the base key is created");
            FUZZ_REQUIRE(sys::RegCloseKey(key) == 0, "the base key is closed");
        }
        model_.keys["U"];
        model_.keys["R"];
    }

    void Go() {
        for (int steps = 0; in_.size && steps < 64; ++steps) {
            switch (in_.Byte() % 5) {
                case 0: OpenOrCreate(false); break;
                case 1: OpenOrCreate(true); break;
                case 2: Set(); break;
                case 3: Query(); break;
                case 4: Close(); break;
            }
        }
        Finish();
    }

private:
    Reader in_;
    Model model_;
    std::vector<Handle> handles_;

    // The key a call starts from: one of the two bases (through its
    // predefined root, with "Fuzz\" before the path), a handle of the table
    // (open or closed), or the handle 0.
    struct From {
        HKey real;
        std::string prefix;  // prepended to the path for a base
        std::string key;     // the model key, empty for a dead handle
    };

    From PickFrom() {
        const std::uint8_t pick = in_.Byte();
        if (pick % 8 == 0) return {currentUser, "Fuzz\\", "U"};
        if (pick % 8 == 1) return {sys::hkeyClassesRoot, "Fuzz\\", "R"};
        const Handle* handle = PickHandle(pick / 8);
        if (!handle) return {0, "", ""};
        return {handle->real, "", handle->open ? handle->key : ""};
    }

    const Handle* PickHandle(std::uint8_t pick) {
        const std::size_t index = pick % (handles_.size() + 1);
        return index < handles_.size() ? &handles_[index] : nullptr;
    }

    void OpenOrCreate(bool create) {
        const From from = PickFrom();
        const std::string path = KeyPath(in_);
        const std::string full = from.prefix + path;
        HKey result = 0x5a5a;
        const std::int32_t status = create ? sys::RegCreateKeyA(from.real, full.c_str(), &result)
                                           : sys::RegOpenKeyA(from.real, full.c_str(), &result);

        std::int32_t expected = 0;
        std::vector<std::string> names;
        std::string key = from.key;
        const bool good = SplitPath(path, !from.prefix.empty(), names);
        if (good && !create && names.empty() && from.prefix.empty()) {
            // The key itself: the handle passed in comes back, unchecked.
            FUZZ_REQUIRE(status == 0 && result == from.real, "opening no subkey gives the same handle");
            return;
        }
        if (from.key.empty()) {
            expected = sys::statusInvalidHandle;  // the handle is judged before the path
        } else if (!good) {
            expected = badPath;
        } else {
            for (const std::string& name : names) {
                key += "\\" + name;
                if (!model_.keys.count(key)) {
                    if (!create) {
                        expected = sys::statusFileNotFound;
                        break;
                    }
                    model_.keys[key];
                }
            }
        }
        FUZZ_REQUIRE(status == expected, create ? "RegCreateKeyA's status" : "RegOpenKeyA's status");
        if (status != 0) {
            FUZZ_REQUIRE(result == 0, "a failed open leaves the handle 0");
            return;
        }
        FUZZ_REQUIRE(result != 0 && result != currentUser && result != sys::hkeyClassesRoot,
                     "an opened subkey gets a handle of its own");
        for (const Handle& other : handles_)
            FUZZ_REQUIRE(!(other.open && other.real == result), "no two open handles are the same");
        handles_.push_back({result, key, true});
    }

    void Set() {
        const Handle* handle = PickHandle(in_.Byte());
        const std::string name = Name(in_, valueLetters, sizeof valueLetters - 1, in_.Byte() % 4);
        static constexpr std::uint32_t types[] = {sys::regSz, sys::regDword, 0, 2, 3, 7, 11, 0xFFFFFFFFu};
        const std::uint8_t kind = in_.Byte();
        const std::uint32_t type = types[kind % 8];
        const std::size_t size = in_.Byte() % 12;
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(in_.Byte());
        // Now and then no data pointer: fine for no bytes, refused for some.
        const bool noData = kind & 0x80;
        const HKey real = handle ? handle->real : 0;
        const std::int32_t status =
            sys::RegSetValueExA(real, name.c_str(), 0, type,
                                noData ? nullptr : reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<std::uint32_t>(size));
        std::int32_t expected = 0;
        if (noData && size) {
            expected = noAccess;
        } else if (!handle || !handle->open) {
            expected = sys::statusInvalidHandle;
        } else {
            // A text keeps the NUL after its counted bytes (a string's own).
            const bool text = type == sys::regSz || type == 2 || type == 7;
            if (text && size && bytes[size - 1] != '\0') bytes += '\0';
            model_.keys[handle->key][Fold(name)] = {type, noData ? std::string() : bytes};
        }
        FUZZ_REQUIRE(status == expected, "RegSetValueExA's status");
    }

    void Query() {
        const Handle* handle = PickHandle(in_.Byte());
        const std::string name = Name(in_, valueLetters, sizeof valueLetters - 1, in_.Byte() % 4);
        const std::uint8_t mode = in_.Byte();
        Check(handle ? handle->real : 0, handle && handle->open ? handle->key : "", name, mode);
    }

    // One query in the form that `mode` picks: size only (as the program's
    // first phase), into a buffer of a chosen size, or without a type.
    void Check(HKey real, const std::string& key, const std::string& name, std::uint8_t mode) {
        const bool withData = mode % 3 != 0;
        const bool withType = mode % 3 != 2;
        std::uint32_t type = 0xDEAD;
        std::uint32_t size = withData ? (mode >> 2) % 16 : 0x77;
        const std::uint32_t given = size;
        std::string buffer(size, '\x55');
        const std::int32_t status =
            sys::RegQueryValueExA(real, name.c_str(), nullptr, withType ? &type : nullptr,
                                  withData ? reinterpret_cast<unsigned char*>(buffer.data()) : nullptr, &size);

        const Value* value = nullptr;
        std::int32_t expected = sys::statusInvalidHandle;
        if (!key.empty()) {
            const auto& values = model_.keys.at(key);
            const auto found = values.find(Fold(name));
            value = found == values.end() ? nullptr : &found->second;
            expected = !value ? sys::statusFileNotFound : withData && given < value->bytes.size() ? sys::statusMoreData : 0;
        }
        FUZZ_REQUIRE(status == expected, "RegQueryValueExA's status");
        if (!value) {
            FUZZ_REQUIRE(type == 0xDEAD && size == given, "a failed query leaves type and size alone");
            return;
        }
        FUZZ_REQUIRE(size == value->bytes.size(), "the query reports the data's size");
        FUZZ_REQUIRE(!withType || type == value->type, "the query reports the stored type");
        if (status == 0 && withData) {
            FUZZ_REQUIRE(buffer.compare(0, size, value->bytes) == 0, "the query returns the stored bytes");
            FUZZ_REQUIRE(buffer.find_first_not_of('\x55', size) == std::string::npos, "nothing written past the data");
        }
    }

    void Close() {
        const std::uint8_t pick = in_.Byte();
        if (pick == 0xFF) {
            FUZZ_REQUIRE(sys::RegCloseKey(currentUser) == 0, "closing a predefined root succeeds");
            return;
        }
        Handle* handle = const_cast<Handle*>(PickHandle(pick));
        const std::int32_t status = sys::RegCloseKey(handle ? handle->real : 0);
        FUZZ_REQUIRE(status == (handle && handle->open ? 0 : sys::statusInvalidHandle), "RegCloseKey's status");
        if (handle) handle->open = false;
    }

    // The store holds everything the model holds: every key opens from its
    // base and every value reads back. Then every handle is closed.
    void Finish() {
        for (const auto& [key, values] : model_.keys) {
            const bool user = key[0] == 'U';
            const std::string path = "Fuzz" + key.substr(1);
            HKey real = 0;
            FUZZ_REQUIRE(sys::RegOpenKeyA(user ? currentUser : sys::hkeyClassesRoot, path.c_str(), &real) == 0,
                         "every key of the model opens");
            for (const auto& [name, value] : values) Check(real, key, name, 0x3D);  // a buffer of 15 bytes
            FUZZ_REQUIRE(sys::RegCloseKey(real) == 0, "the check's handle closes");
        }
        for (Handle& handle : handles_)
            if (handle.open) FUZZ_REQUIRE(sys::RegCloseKey(handle.real) == 0, "an open handle closes");
    }
};

void RemoveRoot() {
    sqlite3_close(cleaner);
    nftw(
        root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory when /dev/shm is there: the store writes on every call.
    char made[] = "/dev/shm/velqor-fuzz-registry-XXXXXX";
    char fallback[] = "/tmp/velqor-fuzz-registry-XXXXXX";
    const char* folder = mkdtemp(made);
    if (!folder) folder = mkdtemp(fallback);
    if (!folder) std::abort();
    root = folder;
    setenv("VELQOR_SYSTEM_ROOT", root.c_str(), 1);
    // The first call creates the store; then a second connection of our own.
    HKey key = 0;
    if (sys::RegCreateKeyA(currentUser, "Fuzz", &key) != 0) std::abort();
    sys::RegCloseKey(key);
    if (sqlite3_open((root + "/registry.db").c_str(), &cleaner) != SQLITE_OK) std::abort();
    sqlite3_busy_timeout(cleaner, 10000);
    std::atexit(RemoveRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each input starts from an empty store (the four roots alone); no handle
    // of an earlier input is open any more.
    if (sqlite3_exec(cleaner, "DELETE FROM vals; DELETE FROM keys WHERE id > 4;", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        std::abort();
    }
    Run(Reader{data, size}).Go();
    return 0;
}
