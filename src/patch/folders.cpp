#include "patch/folders.h"

#include "platform.h"

namespace {
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
}  // namespace

bool IsFullPath(const std::u16string& path) {
    if (path.size() >= 3 && IsLetter(path[0]) && path[1] == u':' && path[2] == u'\\') return true;
    if (path.rfind(u"\\\\", 0) != 0) return false;
    // \\server\share: a server name, a backslash and a share name.
    const std::size_t serverEnd = path.find(u'\\', 2);
    if (serverEnd == std::u16string::npos || serverEnd == 2) return false;
    return serverEnd + 1 < path.size() && path[serverEnd + 1] != u'\\';
}

std::u16string FolderProblem(const std::u16string& folder) {
    if (folder.find_first_of(u"\"%") != std::u16string::npos) {
        return u"it holds a double quote or a percent sign, which a registered command cannot hold";
    }
    if (sys::FromAnsi(sys::ToAnsi(folder)) != folder) {
        return u"it holds characters that the system's code page cannot hold";
    }
    if (!IsFullPath(folder)) {
        return u"it is not a full path (a drive letter and a backslash, as in c:\\ut2003, or \\\\server\\share)";
    }
    return u"";
}

bool HasExtension(const std::u16string& path) {
    const std::size_t name = path.rfind(u'\\');
    const std::size_t dot = path.rfind(u'.');
    return dot != std::u16string::npos && (name == std::u16string::npos || dot > name + 1);
}

std::u16string ProgramOfCommand(const std::u16string& command) {
    std::size_t start = command.find_first_not_of(u" \t");
    if (start == std::u16string::npos) return u"";
    if (command[start] == u'"') {
        const std::size_t close = command.find(u'"', start + 1);
        return command.substr(start + 1, close == std::u16string::npos ? std::u16string::npos : close - start - 1);
    }
    const std::size_t end = command.find_first_of(u" \t", start);
    return command.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}
