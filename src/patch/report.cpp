// The patch's third step: the closing message, made from the plan and from
// what applying it did. Every outcome is one branch of this file; it writes
// nothing, only composes.
#include "patch/steps.h"

namespace patch {

namespace {

// "unreal://", "unreal:// and ut2k3://".
std::u16string Schemes(const std::vector<Scheme>& schemes) {
    const std::u16string first = SchemeLink(schemes.front());
    return schemes.size() == 1 ? first : first + u" and " + SchemeLink(schemes.back());
}

std::vector<std::u16string> UndoLines(const Plan& plan) {
    std::vector<std::u16string> lines = {u"What the patch replaced is saved in " + plan.undo.Path() + u".",
                                         sys::UndoHint(plan.undo.Path())};
    // Said once, by the patch that starts the file where it is kept now.
    if (!plan.undo.Existed() && !plan.oldUndoFiles.empty()) {
        std::u16string files;
        for (const std::u16string& file : plan.oldUndoFiles) {
            files += (files.empty() ? u"" : &file == &plan.oldUndoFiles.back() ? u" and " : u", ") + file;
        }
        const bool one = plan.oldUndoFiles.size() == 1;
        lines.push_back(u"An earlier version of Velqor kept this in " + files + u", beside the game" +
                        (one ? u"" : u"s") + u", where other accounts of this computer may be able to change " +
                        (one ? u"it: that file is" : u"them: those files are") +
                        u" not used, and " + (one ? u"was" : u"were") + u" left where " + (one ? u"it is." : u"they are."));
    }
    return lines;
}

// A registration in the user's classes hides the machine's from this user,
// and an administrator's writes from this account land there too.
void AddForThisUser(std::vector<std::u16string>& lines, const std::vector<Scheme>& schemes) {
    if (schemes.empty()) return;
    const bool one = schemes.size() == 1;
    lines.push_back(u"\n" + Schemes(schemes) + (one ? u" was" : u" were") +
                    u" registered for this Windows user only.");
    lines.push_back(u"To register " + std::u16string(one ? u"it" : u"them") +
                    u" for every user of this computer, first take this user's own away by importing the file "
                    u"below, then run Velqor as administrator.");
}

}  // namespace

PatchResult Report(const Plan& plan, const Applied& applied) {
    PatchResult result;
    if (!plan.stop.empty() || (!applied.failure.empty() && !applied.changed)) {
        result.message = plan.stop.empty() ? applied.failure : plan.stop;
        result.message.push_back(u"Nothing was changed.");
        return result;
    }
    result.refresh = true;
    if (applied.undoSaved) result.undo = UndoLines(plan);
    if (!applied.failure.empty()) {
        // Stopped midway: what failed, and what was written before it.
        result.message = applied.failure;
        if (!applied.written.empty()) {
            result.message.push_back(u"Before that, " + Schemes(applied.written) +
                                     (applied.written.size() == 1 ? u" was" : u" were") + u" written.");
        }
        return result;
    }
    if (!plan.ut2003Unusable.empty()) {
        result.message = {plan.ut2003Unusable, u"unreal:// was pointed back at Unreal Tournament in " + plan.utFolder +
                                                   u"; nothing else was changed."};
    } else {
        result.message = {u"Well Done!"};
        if (!plan.unrealLeft.empty()) result.message.insert(result.message.end(), {u"unreal:// was left unchanged:", plan.unrealLeft});
        if (!plan.replacedCommand.empty()) {
            result.message.push_back(u"The ut2k3:// command that was there was replaced: " + plan.replacedCommand);
        }
    }
    AddForThisUser(result.message, applied.forThisUser);
    // What the Linux desktop said of the schemes (each note after an empty line).
    if (!applied.desktopNotes.empty()) result.message.push_back(applied.desktopNotes.substr(1));
    return result;
}

}  // namespace patch
