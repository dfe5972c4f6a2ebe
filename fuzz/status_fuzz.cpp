// A command value (text or number) to the status lines: commandTail and
// statusCaptions.
#include "common/text.h"
#include "fuzz_support.h"
#include "patch/statusCaptions.h"

namespace {

// The value: "#" and four bytes is a REG_DWORD number (little-endian); any
// other input is a text.
RegValue Value(const std::uint8_t* data, std::size_t size) {
    // The length must be exactly five, so "#" with three or six bytes after it stays a text, and
    // short input never reads past its end.
    if (size == 5 && data[0] == '#') {
        // The last byte is made unsigned before the shift by 24, so the whole number is built
        // unsigned and then turned signed: "#" and four 0xFF bytes give -1.
        return static_cast<std::int32_t>(data[1] | data[2] << 8 | data[3] << 16 | std::uint32_t(data[4]) << 24);
    }
    return fuzz::Text(data, size);
}

// The tail computed another way: walk back to the last backslash, then drop
// each " \"%1\"" met while copying from the left.
std::u16string ReferenceTail(const RegValue& value) {
    std::u16string text;
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        char digits[16];
        // The longest number, -2147483648, takes 11 characters and the NUL, so 16 are enough.
        std::snprintf(digits, sizeof digits, "%d", *number);
        for (const char* p = digits; *p; ++p) text += char16_t(*p);
    } else {
        text = std::get<std::u16string>(value);
    }
    // Ends just behind the last backslash, or at 0 when there is none. A text that closes with a
    // backslash leaves start at its size and the tail empty.
    std::size_t start = text.size();
    while (start > 0 && text[start - 1] != u'\\') --start;
    const std::u16string suffix = u" \"%1\"";
    std::u16string tail;
    for (std::size_t i = start; i < text.size();) {
        // What is copied is not looked at again: from ` "% "%1"1"` the inner suffix goes and the `
        // "%1"` that its removal joins together stays. Near the end compare sees fewer characters
        // and so finds no match.
        if (text.compare(i, suffix.size(), suffix) == 0) {
            i += suffix.size();
        } else {
            tail += text[i++];
        }
    }
    return tail;
}

bool StartsWith(const std::u16string& text, const std::u16string& head) { return text.compare(0, head.size(), head) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two values: the input split at its first 0xFF 0xFF pair, if any.
    std::size_t split = size;
    // Written as i + 1 < size because size - 1 would wrap for an empty input. In a run of three
    // 0xFF the first two split, and the third begins the second value.
    for (std::size_t i = 0; i + 1 < size; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xFF) {
            split = i;
            break;
        }
    const RegValue unreal = Value(data, split);
    // Without a pair split equals size, so the second value is the empty text. A pair at the very
    // end passes the test and hands on zero bytes.
    const RegValue ut2k3 = split + 2 <= size ? Value(data + split + 2, size - split - 2) : RegValue(std::u16string());

    const std::u16string unrealTail = commandTail(unreal);
    const std::u16string ut2k3Tail = commandTail(ut2k3);
    FUZZ_REQUIRE(unrealTail == ReferenceTail(unreal), "commandTail cuts at the last backslash, then drops the suffix");
    FUZZ_REQUIRE(ut2k3Tail == ReferenceTail(ut2k3), "commandTail of the second value");
    FUZZ_REQUIRE(unrealTail.find(u'\\') == std::u16string::npos, "a tail holds no backslash");
    FUZZ_REQUIRE(ut2k3Tail.find(u'\\') == std::u16string::npos, "a tail holds no backslash");

    const StatusCaptions captions = statusCaptions(unreal, ut2k3);
    FUZZ_REQUIRE(StartsWith(captions.statunreal, u"unreal:// = "), "the unreal line starts with its head");
    // No name is exchanged in this line, and an empty tail leaves the head alone, unlike the ut2k3
    // line below.
    FUZZ_REQUIRE(captions.statunreal == u"unreal:// = " + unrealTail, "the unreal line is head and tail");
    FUZZ_REQUIRE(StartsWith(captions.statut2k3, u"ut2k3:// = "), "the ut2k3 line starts with its head");
    FUZZ_REQUIRE(captions.statut2k3.find(u'\\') == std::u16string::npos, "a line holds no backslash");
    if (ut2k3Tail.empty()) {
        FUZZ_REQUIRE(captions.statut2k3 == u"ut2k3:// = NOTHING", "an empty ut2k3 tail shows NOTHING");
    } else {
        const std::u16string shown = captions.statut2k3.substr(11);
        FUZZ_REQUIRE(shown.size() == ut2k3Tail.size(), "velqor.exe and ut2003.exe have the same length");
        FUZZ_REQUIRE(text::ReplaceAll(ut2k3Tail, u"velqor.exe", u"ut2003.exe") == shown,
                     "the ut2k3 tail shows the game's name for the handler");
    }
    return 0;
}
