// Start-up: chooses window mode or link mode from the command line.
#pragma once

#include <string>
#include <string_view>

namespace Module1 {

// Run first by the platform. An empty command line opens the main window; any
// other text is a clicked ut2k3 link, whose address starts the game.
void Main();

// The link stripped of every "ut2k3://", then every double quote, then every "/".
std::u16string linkAddress(std::u16string_view commandLine);

// The command that starts the game beside this program with the address; the
// program path stands in double quotes when the folder holds a blank or tab.
std::u16string gameCommand(std::u16string_view programFolder, std::u16string_view address);

// A link is untrusted text from a web page, and the game reads switches from its
// command line: an address may hold no blank or control character and may not
// begin with "-". The empty address (a bare "ut2k3://") starts the game alone.
bool IsValidAddress(std::u16string_view address);

inline constexpr char16_t invalidLinkMessage[] = u"The link holds no valid address.";

}  // namespace Module1
