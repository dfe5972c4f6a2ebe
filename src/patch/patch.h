// The patch operation and the status report, free of any window: each returns
// what the main window must show, and Form1 shows it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/types.h"
#include "patch/statusCaptions.h"

namespace patch {

// What a patch leaves for the window to show.
struct PatchResult {
    // The lines of the one message box that closes the patch, in order; no
    // message when there are none. A step may add a note as a line of its own.
    std::vector<std::u16string> message;
    // Whether the status lines are read again afterwards.
    bool refresh = false;
    // Where what the patch replaced was saved and how to put it back: the
    // message's closing lines, when the patch wrote to the registry.
    std::vector<std::u16string> undo;

    // The message's lines, one below the other, the undo lines last after
    // an empty line.
    std::u16string MessageText() const;
};

// Registers both schemes and installs the handler copy. While another patch
// holds the lock, it waits, the windows answering but taking no input, and
// calls `waiting` with true as it starts to wait and false when it ends.
PatchResult RunPatch(const std::u16string& utFolder, const std::u16string& ut2003Folder,
                     const std::function<void(bool)>& waiting = {});

// True when a file (not a folder) exists at the path.
Boolean FileExists(const std::u16string& path);

// Reads both scheme commands and turns them into the status lines.
StatusCaptions ReadStatus();

}  // namespace patch
