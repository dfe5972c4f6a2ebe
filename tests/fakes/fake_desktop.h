// A host desktop that records the schemes registered with it and answers with
// the notes a test gives it, instead of writing into the user's desktop files.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fake {
struct Desktop {
    std::vector<std::u16string> registered;
    std::vector<std::u16string> programs;  // the program given with each scheme
    std::map<std::u16string, std::u16string> notes;  // by scheme: what the registration returns
};
Desktop& desktop();
}  // namespace fake
