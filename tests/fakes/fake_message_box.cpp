/*
 * Collects each message box's text and title in one shared list, in the order shown, and returns
 * at once.
 */
#include "fakes/fake_message_box.h"

#include "platform.h"

namespace fake {
std::vector<Message>& messages() {
    static std::vector<Message> shown;
    return shown;
}
}  // namespace fake

namespace sys {
void MsgBox(const std::u16string& text, int, const std::u16string& title) { fake::messages().push_back({text, title}); }
}  // namespace sys
