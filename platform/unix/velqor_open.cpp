// velqor-open [--system-root FOLDER] [--from-desktop] LINK: does what the
// shell does for a clicked link. It finds the scheme's "shell\open\command"
// in the registry store, puts the link in the place of %1 and starts that
// command. Nothing in the link is expanded or read as an option: it is always
// the last argument, and a REG_EXPAND_SZ command has its references expanded
// before the link goes in. With --system-root, the store and drives are those
// of FOLDER (an absolute path), for the command and everything it starts; else
// VELQOR_SYSTEM_ROOT's or the default one. With --from-desktop (the desktop
// entry's), the link is first written back as it was clicked, each byte that
// no URI can hold as %XX: a desktop may have decoded it on the way.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "shared/desktop_entry.h"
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


// What the scheme's command key gave: the command, or why there is none.
enum class Found { Command, NotRegistered, Unreadable };

struct Lookup {
    Found found = Found::Unreadable;
    std::string command;   // ANSI
    std::string reason;    // for Unreadable
};

Lookup Unreadable(std::int32_t status) {
    return {Found::Unreadable, "", unixsys::Utf8(sys::StatusText(status))};
}

// The default value of the scheme's command key. Only a missing key or value
// means that nothing is registered; any other failure is the store's.
Lookup ReadCommand(const std::string& keyPath) {
    sys::HKey key = 0;
    std::int32_t status = sys::RegOpenKeyA(sys::hkeyClassesRoot, keyPath.c_str(), &key);
    if (status == sys::statusFileNotFound) return {Found::NotRegistered, "", ""};
    if (status != 0) return Unreadable(status);
    std::uint32_t type = 0, size = 0;
    std::string command;
    status = sys::RegQueryValueExA(key, "", nullptr, &type, nullptr, &size);
    if (status == 0) {
        command.assign(size, '\0');
        status = sys::RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<unsigned char*>(command.data()),
                                       &size);
        command.resize(std::min<std::size_t>(size, command.find('\0')));
    }
    sys::RegCloseKey(key);
    if (status == sys::statusFileNotFound) return {Found::NotRegistered, "", ""};
    if (status != 0) return Unreadable(status);
    if (type != sys::regSz && type != sys::regExpandSz) return {Found::NotRegistered, "", ""};
    if (type == sys::regExpandSz) command = sys::ToAnsi(sys::ExpandEnvironment(sys::FromAnsi(command)));
    return {Found::Command, command, ""};
}

}  // namespace

int main(int argc, char** argv) {
    // The options, then the link, always the last argument.
    const char* systemRoot = nullptr;
    bool fromDesktop = false;
    int at = 1;
    for (; at < argc - 1; ++at) {
        const std::string option = argv[at];
        if (option == "--system-root" && at + 1 < argc - 1 && !systemRoot) {
            systemRoot = argv[++at];
        } else if (option == "--from-desktop" && !fromDesktop) {
            fromDesktop = true;
        } else {
            break;
        }
    }
    if (at != argc - 1) {
        Fail("usage: velqor-open [--system-root FOLDER] [--from-desktop] LINK");
        return 2;
    }
    if (systemRoot) {
        if (systemRoot[0] != '/') return Fail("the system root is not an absolute path: " + std::string(systemRoot));
        setenv("VELQOR_SYSTEM_ROOT", systemRoot, 1);
    }
    const std::string clicked = fromDesktop ? desktop::AsUri(argv[argc - 1]) : std::string(argv[argc - 1]);
    const std::string link = unixsys::HostToAnsi(clicked);

    std::size_t colon = link.find(':');
    bool valid = colon != std::string::npos && colon > 0;
    for (std::size_t i = 0; valid && i < colon; ++i) valid = IsSchemeChar(link[i], i == 0);
    if (!valid) return Fail("not a link: " + clicked);
    const std::string scheme = link.substr(0, colon);

    Lookup lookup = ReadCommand(scheme + "\\shell\\open\\command");
    if (lookup.found == Found::NotRegistered) {
        return Fail("no program is registered for links of the scheme \"" + scheme + "\"");
    }
    if (lookup.found == Found::Unreadable) {
        std::string store;
        try {
            store = " " + unixsys::RegistryStorePath();
        } catch (...) {
        }
        return Fail("the registry store" + store + " cannot be read: " + lookup.reason);
    }
    std::string& command = lookup.command;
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
