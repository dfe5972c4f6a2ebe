// The patch: a plan, the plan applied, and the closing message made from
// both (patch/steps.h), one patch at a time.
#include "patch/patch.h"
#include "patch/steps.h"

namespace patch {

namespace {

// How long a patch waits for another to end, in rounds of a tenth of a second.
constexpr int lockSeconds = 15;
constexpr int roundMilliseconds = 100;

// Says that the patch waits while it lives, and that it waits no longer at its end.
class Waiting {
public:
    explicit Waiting(const std::function<void(bool)>& said) : said_(said) {
        if (said_) said_(true);
    }
    ~Waiting() {
        if (said_) said_(false);
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

private:
    const std::function<void(bool)>& said_;
};

}  // namespace

std::u16string PatchResult::MessageText() const {
    std::u16string text;
    for (const std::u16string& line : message) text += (text.empty() ? u"" : u"\n") + line;
    // The undo lines close the message, after an empty line.
    for (std::size_t i = 0; i < undo.size(); ++i) text += (i == 0 ? u"\n\n" : u"\n") + undo[i];
    return text;
}

PatchResult RunPatch(const std::u16string& utFolder, const std::u16string& ut2003Folder,
                     const std::function<void(bool)>& waiting) {
    // One patch at a time: another one's writes would otherwise be saved as
    // the state before this one. While it waits, the windows keep answering.
    std::unique_ptr<sys::PatchLock> lock;
    std::u16string locked;
    try {
        const bool administrator = sys::IsAdministrator();
        lock = sys::TryLockPatches(administrator);
        if (!lock) {
            sys::WaitingWindows windows;
            const Waiting said(waiting);
            for (int round = 0; !lock && round < lockSeconds * 1000 / roundMilliseconds; ++round) {
                windows.Wait(roundMilliseconds);
                lock = sys::TryLockPatches(administrator);
            }
        }
    } catch (const sys::Error& error) {
        locked = error.Message();
    }
    if (!lock) {
        if (locked.empty()) {
            locked = u"Another patch is running: Velqor waited " + sys::FromAnsi(std::to_string(lockSeconds)) +
                     u" seconds for it to end. Patch again once it has ended.";
        }
        return PatchResult{{locked, u"Nothing was changed."}, false, {}};
    }
    Plan plan = MakePlan(utFolder, ut2003Folder);
    const Applied applied = plan.stop.empty() ? Apply(plan) : Applied{};
    return Report(plan, applied);
}

}  // namespace patch
