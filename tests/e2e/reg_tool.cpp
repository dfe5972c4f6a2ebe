// velqor-reg: reads and writes the stand-in's registry store from test scripts.
//   velqor-reg set KEY NAME TEXT     (NAME "" for the default value)
//   velqor-reg get KEY NAME          prints the text; exit 2 when missing
//   velqor-reg has KEY               exit 0 when the key exists
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"

int main(int argc, char** argv) {
    const std::string verb = argc > 2 ? argv[1] : "";
    sys::HKey key = 0;
    if (verb == "set" && argc == 5) {
        if (sys::RegCreateKeyA(sys::HKEY_CLASSES_ROOT, argv[2], &key) != 0) return 1;
        std::int32_t status = sys::RegSetValueExA(key, argv[3], 0, sys::REG_SZ,
                                                  reinterpret_cast<const unsigned char*>(argv[4]),
                                                  static_cast<std::uint32_t>(std::strlen(argv[4]) + 1));
        sys::RegCloseKey(key);
        return status == 0 ? 0 : 1;
    }
    if (verb == "has" && argc == 3) {
        bool found = sys::RegOpenKeyA(sys::HKEY_CLASSES_ROOT, argv[2], &key) == 0;
        sys::RegCloseKey(key);
        return found ? 0 : 2;
    }
    if (verb == "get" && argc == 4) {
        if (sys::RegOpenKeyA(sys::HKEY_CLASSES_ROOT, argv[2], &key) != 0) return 2;
        std::uint32_t type = 0, size = 0;
        std::string data;
        std::int32_t status = sys::RegQueryValueExA(key, argv[3], nullptr, &type, nullptr, &size);
        if (status == 0) {
            data.resize(size);
            status = sys::RegQueryValueExA(key, argv[3], nullptr, &type, reinterpret_cast<unsigned char*>(data.data()), &size);
        }
        sys::RegCloseKey(key);
        if (status != 0 || type != sys::REG_SZ) return 2;
        std::printf("%s\n", data.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: velqor-reg set KEY NAME TEXT | get KEY NAME | has KEY\n");
    return 64;
}
