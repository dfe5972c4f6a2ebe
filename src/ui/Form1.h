// The main window: the two game folders, the two status lines, "Info" and
// "!!! Patch !!!".
#pragma once

#include <string>
#include <string_view>

#include "common/types.h"
#include "platform.h"

const sys::FormLayout& Form1Layout();

class Form1 : public sys::Form {
public:
    Form1();

    void Load() override;
    void Click(std::string_view control) override;

    // The patch's own operations (src/patch), shown in this window.
    // True when a file (not a folder) exists at the path.
    Boolean FileExists(const std::u16string& path);
    // Reads both scheme commands back and rewrites the status lines.
    void checkStatus();
    // Registers both schemes, installs the handler copy, shows the closing
    // message and refreshes the status lines when the patch asks for it.
    void RunPatch(const std::u16string& utFolder, const std::u16string& ut2003Folder);

private:
    void PickFolderInto(std::string_view box);
};
