// Link text to address and game command: linkAddress, isValidAddress and
// gameCommand, and the ANSI command that the process start splits.
#include "fuzz_support.h"
#include "startup/Module1.h"

namespace {

// The three removals written out as plain scans, one character at a time.
std::u16string ReferenceAddress(const std::u16string& text) {
    const std::u16string scheme = u"ut2k3://";
    std::u16string noScheme;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, scheme.size(), scheme) == 0) {
            i += scheme.size();
        } else {
            noScheme += text[i++];
        }
    }
    std::u16string address;
    for (char16_t c : noScheme)
        if (c != u'"' && c != u'/') address += c;
    return address;
}

bool ReferenceValid(const std::u16string& address) {
    if (!address.empty() && address[0] == u'-') return false;
    for (char16_t c : address)
        if (c <= u' ' || (c >= 0x7F && c <= 0x9F)) return false;
    return true;
}

bool IsSubsequence(const std::u16string& part, const std::u16string& whole) {
    std::size_t at = 0;
    for (char16_t c : whole)
        if (at < part.size() && part[at] == c) ++at;
    return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = fuzz::Text(data, size);
    const std::u16string address = Module1::linkAddress(text);

    FUZZ_REQUIRE(address == ReferenceAddress(text), "linkAddress makes the three removals in order");
    FUZZ_REQUIRE(address.find_first_of(u"\"/") == std::u16string::npos, "the address holds no quote and no slash");
    FUZZ_REQUIRE(IsSubsequence(address, text), "the address is the text less some characters");

    const std::u16string folder = u"c:\\ut2003\\system";
    FUZZ_REQUIRE(Module1::gameCommand(folder, address) == folder + u"\\UT2003.exe " + address,
                 "gameCommand joins folder, \\UT2003.exe and the address");
    // A folder with a blank or tab is quoted whole, else taken unchanged.
    const std::u16string program = text + u"\\UT2003.exe";
    const bool quoted = program.find_first_of(u" \t") != std::u16string::npos;
    FUZZ_REQUIRE(Module1::gameCommand(text, address) == (quoted ? u"\"" + program + u"\"" : program) + u" " + address,
                 "gameCommand takes any folder text unchanged, in quotes when it holds a blank or tab");

    const bool valid = Module1::IsValidAddress(address);
    FUZZ_REQUIRE(valid == ReferenceValid(address), "a valid address has no blank or control character, no leading -");
    if (valid) {
        // What the process start sees: the program up to the first blank and
        // one argument after it, which must be the address, whole.
        const std::string command = sys::ToAnsi(Module1::gameCommand(folder, address));
        const std::string program = "c:\\ut2003\\system\\UT2003.exe";
        FUZZ_REQUIRE(command.compare(0, program.size() + 1, program + " ") == 0, "the program ends at the first blank");
        const std::string argument = command.substr(program.size() + 1);
        FUZZ_REQUIRE(argument == sys::ToAnsi(address), "the argument is the address's ANSI form");
        FUZZ_REQUIRE(argument.empty() || argument[0] != '-', "the ANSI argument starts with no -");
        for (unsigned char c : argument) {
            const bool undefined = c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
            FUZZ_REQUIRE(c > ' ' && !undefined && c != '"', "the ANSI argument has no blank, control byte or quote");
        }
    }
    return 0;
}
