// A message box that records its texts instead of waiting for a user.
#pragma once

#include <string>
#include <vector>

namespace fake {
struct Message {
    std::u16string text;
    std::u16string title;
};
std::vector<Message>& messages();
}  // namespace fake
