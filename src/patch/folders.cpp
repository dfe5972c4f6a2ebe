#include "patch/folders.h"

#include <vector>

#include "common/path_names.h"
#include "common/text.h"
#include "platform.h"

namespace {

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
constexpr char16_t verbatimPrefix[] = u"\\\\?\\";

bool IsVerbatim(const std::u16string& path) { return path.rfind(verbatimPrefix, 0) == 0; }

// What the shell reads as a parameter of a registered command: %1 to %9, %*,
// %~ and the letters (%L, %I, %S, ...). Where the shell reads every percent
// sign as the start of one (Wine's), any percent sign is.
bool ShellReadsPercentAt(const std::u16string& text, std::size_t at) {
    if (sys::ShellReadsEveryPercent()) return true;
    if (at + 1 >= text.size()) return false;  // the folder's own text is followed by a backslash
    const char16_t next = text[at + 1];
    return (next >= u'0' && next <= u'9') || next == u'*' || next == u'~' || IsLetter(next);
}

// The path as Windows reads it before it looks at the disk, folded for
// comparing. A \\?\ path goes to the system as it stands.
std::u16string NormalPath(const std::u16string& path) {
    if (IsVerbatim(path)) return text::FoldCase(path.substr(std::size(verbatimPrefix) - 1));
    std::u16string root;
    std::size_t from = 0;
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == u':') {
        root = path.substr(0, 2);
        from = 2;
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        root = u"\\\\";
        from = 2;
    }
    const std::vector<std::u16string> segments = pathnames::Names(std::u16string_view(path).substr(from), true);
    std::u16string normal = root;
    for (std::size_t i = 0; i < segments.size(); ++i) normal += (i == 0 && root == u"\\\\" ? u"" : u"\\") + segments[i];
    return text::FoldCase(normal);
}

}  // namespace

bool IsFullPath(const std::u16string& path) {
    if (IsVerbatim(path)) return path.size() > std::size(verbatimPrefix) - 1 && IsFullPath(path.substr(4));
    // A drive alone: every path the patch builds from it goes on with a backslash.
    if (path.size() == 2 && IsLetter(path[0]) && path[1] == u':') return true;
    if (path.size() >= 3 && IsLetter(path[0]) && path[1] == u':' && IsSeparator(path[2])) return true;
    if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
    // \\server\share: a server name, a separator and a share name.
    std::size_t serverEnd = 2;
    while (serverEnd < path.size() && !IsSeparator(path[serverEnd])) ++serverEnd;
    if (serverEnd == path.size() || serverEnd == 2) return false;
    return serverEnd + 1 < path.size() && !IsSeparator(path[serverEnd + 1]);
}

std::u16string FolderProblem(const std::u16string& folder) {
    // Windows' file names hold no character below 32: no game is installed
    // in such a folder there, and one made elsewhere would carry a line break
    // or a tab into the registered command.
    for (char16_t c : folder) {
        if (c < 0x20) {
            return u"it holds a control character, such as a line break or a tab: Windows allows none in a file name";
        }
    }
    if (folder.find(u'"') != std::u16string::npos) {
        return u"it holds a double quote, which would end the program's path in a registered command";
    }
    for (std::size_t at = folder.find(u'%'); at != std::u16string::npos; at = folder.find(u'%', at + 1)) {
        if (ShellReadsPercentAt(folder, at)) {
            return u"the percent sign in it would be read by the shell as a parameter of the registered command";
        }
    }
    if (sys::FromAnsi(sys::ToAnsi(folder)) != folder) {
        return u"it holds characters that the system's code page cannot hold";
    }
    if (!IsFullPath(folder)) {
        return u"it is not a full path (a drive letter and a backslash, as in c:\\ut2003, or \\\\server\\share)";
    }
    return u"";
}

bool SamePath(const std::u16string& a, const std::u16string& b) { return NormalPath(a) == NormalPath(b); }

bool HasExtension(const std::u16string& path) {
    const std::size_t name = path.rfind(u'\\');
    const std::size_t dot = path.rfind(u'.');
    return dot != std::u16string::npos && (name == std::u16string::npos || dot > name + 1);
}

namespace {
// Where the program ends in the command: after its closing quote, or at the
// first blank or tab.
std::size_t ProgramEnd(const std::u16string& command, std::size_t& start) {
    start = command.find_first_not_of(u" \t");
    if (start == std::u16string::npos) return command.size();
    if (command[start] == u'"') {
        const std::size_t close = command.find(u'"', start + 1);
        return close == std::u16string::npos ? command.size() : close + 1;
    }
    const std::size_t end = command.find_first_of(u" \t", start);
    return end == std::u16string::npos ? command.size() : end;
}
}  // namespace

std::u16string ProgramOfCommand(const std::u16string& command) {
    std::size_t start = 0;
    const std::size_t end = ProgramEnd(command, start);
    if (start == std::u16string::npos) return u"";
    if (command[start] == u'"') {
        const std::size_t close = command.find(u'"', start + 1);
        return command.substr(start + 1, close == std::u16string::npos ? std::u16string::npos : close - start - 1);
    }
    return command.substr(start, end - start);
}

std::u16string ArgumentsOfCommand(const std::u16string& command) {
    std::size_t start = 0;
    return command.substr(ProgramEnd(command, start));
}
