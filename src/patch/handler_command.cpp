#include "patch/handler_command.h"

#include "patch/folders.h"
#include "patch/registrations.h"
#include "platform.h"

bool CommandText(std::uint32_t type, const std::vector<unsigned char>& data, std::u16string& text) {
    if (type != sys::regSz && type != sys::regExpandSz) return false;
    text.clear();
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c == u'\0') break;
        text += c;
    }
    if (type == sys::regExpandSz) text = sys::ExpandEnvironment(text);
    return true;
}

bool StartsHandler(const std::u16string& command, const std::u16string& ut2003Folder) {
    const std::u16string arguments = ArgumentsOfCommand(command);
    const std::size_t first = arguments.find_first_not_of(u" \t");
    const std::size_t last = arguments.find_last_not_of(u" \t");
    // Without "%1" the handler would open its window; after it, the game
    // would get more than the link's address.
    if (first == std::u16string::npos || arguments.substr(first, last - first + 1) != u"\"%1\"") return false;
    // An unquoted path with a blank starts the program before the blank.
    return SamePath(ProgramOfCommand(command), HandlerFile(ut2003Folder));
}
