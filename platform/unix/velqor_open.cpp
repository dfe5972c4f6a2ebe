// velqor-open LINK: does what the shell does for a clicked link. It finds the
// scheme's "shell\open\command" in the registry store, puts the link in the
// place of %1 and starts that command.
#include <cstdio>
#include <string>

#include "platform.h"
#include "unix.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "velqor-open: %s\n", message.c_str());
    return 1;
}

bool IsSchemeChar(char c, bool first) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The default value of the key as text, or nothing when it has none.
bool ReadCommand(const std::string& keyPath, std::string& command) {
    sys::HKey key = 0;
    if (sys::RegOpenKeyA(sys::HKEY_CLASSES_ROOT, keyPath.c_str(), &key) != 0) return false;
    std::uint32_t type = 0, size = 0;
    bool ok = sys::RegQueryValueExA(key, "", nullptr, &type, nullptr, &size) == 0 && type == sys::REG_SZ;
    if (ok) {
        command.assign(size, '\0');
        ok = sys::RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<unsigned char*>(command.data()),
                                   &size) == 0;
        command.resize(command.find('\0') == std::string::npos ? size : command.find('\0'));
    }
    sys::RegCloseKey(key);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: velqor-open LINK");
    const std::string link = unixsys::HostToAnsi(argv[1]);

    std::size_t colon = link.find(':');
    bool valid = colon != std::string::npos && colon > 0;
    for (std::size_t i = 0; valid && i < colon; ++i) valid = IsSchemeChar(link[i], i == 0);
    if (!valid) return Fail("not a link: " + std::string(argv[1]));
    const std::string scheme = link.substr(0, colon);

    std::string command;
    if (!ReadCommand(scheme + "\\shell\\open\\command", command)) {
        return Fail("no program is registered for links of the scheme \"" + scheme + "\"");
    }
    for (std::size_t at = command.find("%1"); at != std::string::npos; at = command.find("%1", at + link.size())) {
        command.replace(at, 2, link);
    }
    try {
        sys::StartProcess(sys::FromAnsi(command), 1);
    } catch (const sys::Error& error) {
        return Fail(unixsys::Utf8(error.Message()));
    }
    return 0;
}
