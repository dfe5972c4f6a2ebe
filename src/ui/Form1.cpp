/*
 * Connects the main window's controls to the patch code: Click tells the buttons apart by control
 * name and passes the box texts on as they stand. Both status captions come from
 * patch::ReadStatus, read at load, when a patch stops waiting and when a finished one asks for a
 * refresh.
 */
#include "ui/Form1.h"

#include "patch/patch.h"
#include "ui/Form2.h"
#include "ui/Module2.h"

Form1::Form1() : sys::Form(Form1Layout()) {}

void Form1::Load() { checkStatus(); }

void Form1::Click(std::string_view control) {
    if (control == "make") {
        RunPatch(Text("pathut"), Text("pathut2k3"));
    } else if (control == "info") {
        TheForm2().Show();
    } else if (control == "pathutgo") {
        PickFolderInto("pathut");
    } else if (control == "pathut2k3go") {
        PickFolderInto("pathut2k3");
    }
}

void Form1::PickFolderInto(std::string_view box) {
    std::u16string folder = Module2::BrowseForFolder(*this, u"Select A Destination Folder", Text(box));
    if (folder.size() == 0) return;  // cancelled
    SetText(box, folder);
}

Boolean Form1::FileExists(const std::u16string& path) { return patch::FileExists(path); }

void Form1::checkStatus() {
    StatusCaptions captions = patch::ReadStatus();
    SetText("statunreal", captions.statunreal);
    SetText("statut2k3", captions.statut2k3);
}

void Form1::RunPatch(const std::u16string& utFolder, const std::u16string& ut2003Folder) {
    // While another patch runs, the status line says that this one waits.
    patch::PatchResult result = patch::RunPatch(utFolder, ut2003Folder, [this](bool waiting) {
        // The waiting text replaces one of the status captions, so checkStatus must run once the
        // wait is over to bring the real one back.
        if (waiting) {
            SetText("statut2k3", u"Velqor is waiting for another patch to end...");
        } else {
            checkStatus();
        }
    });
    if (!result.message.empty()) sys::MsgBox(result.MessageText());
    // Tested apart from the message: a patch may ask for either, both or neither.
    if (result.refresh) checkStatus();
}
