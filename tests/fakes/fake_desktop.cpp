/*
 * Replaces the registration with the desktop: each call is logged in one shared Desktop, and the
 * scheme's preset note, or an empty text, comes back.
 */
#include "fakes/fake_desktop.h"

#include "platform.h"

namespace fake {
Desktop& desktop() {
    static Desktop instance;
    return instance;
}
}  // namespace fake

std::u16string sys::RegisterSchemeWithDesktop(const std::u16string& scheme, const std::u16string& program) {
    fake::desktop().registered.push_back(scheme);
    fake::desktop().programs.push_back(program);
    auto note = fake::desktop().notes.find(scheme);
    return note == fake::desktop().notes.end() ? std::u16string() : note->second;
}
