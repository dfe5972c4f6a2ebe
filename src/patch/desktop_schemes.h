// After a patch, the schemes it set are registered with the Linux desktop too,
// where the program runs on one (under Wine, or on the stand-in).
#pragma once

#include <string>

// Registers ut2k3, when the patch set it up, if its command starts the handler
// copy in ut2003Folder, and unreal when the patch has just re-pointed it.
// Returns what the closing message adds (each note after an empty line), or
// the empty text.
std::u16string DesktopSchemes(bool unrealRepointed, bool ut2k3Set, const std::u16string& ut2003Folder);
