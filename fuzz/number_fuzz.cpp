// SetValue's number test and rounding: basRegistry::IsNumber and ToInt32
// against a reference that rounds with long double, and what SetValue writes
// (through the recording fake registry).
#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "fakes/fake_registry.h"
#include "fuzz_support.h"
#include "registry/basRegistry.h"

namespace {

// The value counts only when number is true and overflow is false; otherwise it stays 0.
struct Reference {
    bool number = false;
    bool overflow = false;
    std::int32_t value = 0;
};

// True for an empty text too, which lets "5." and ".5" through; the caller refuses a text with
// both parts empty.
bool AllDigits(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

// Cuts the text into sign, whole part and fraction, then rounds a shortened form of it. For
// example, " -2.50 " becomes "-2.50" and rounds to -2, while "2.501" is shortened to "2.510" and
// rounds to 3.
Reference Expected(const std::u16string& text) {
    Reference ref;
    std::string ascii;
    for (char16_t c : text) {
        if (c >= 0x80) return ref;  // no digit, sign, point or blank outside ASCII
        ascii += char(c);
    }
    const std::size_t first = ascii.find_first_not_of(' ');
    if (first == std::string::npos) return ref;
    std::string core = ascii.substr(first, ascii.find_last_not_of(' ') - first + 1);
    bool negative = false;
    // Only one sign is taken off, so in "+-5" the second one stays in the whole part and fails the
    // digit test.
    if (core[0] == '+' || core[0] == '-') {
        negative = core[0] == '-';
        core.erase(0, 1);
    }
    const std::size_t point = core.find('.');
    std::string whole = core.substr(0, point);
    // A second point lands in the fraction and fails the digit test there.
    std::string fraction = point == std::string::npos ? "" : core.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || !AllDigits(whole) || !AllDigits(fraction)) return ref;
    ref.number = true;

    // Leading zeros go first, so that the length test counts significant digits only. A whole part
    // of nothing but zeros becomes empty and is put back as "0" below.
    whole.erase(0, whole.find_first_not_of('0'));
    if (whole.size() > 10) {  // at least 10^10, far beyond 32 bits
        ref.overflow = true;
        return ref;
    }
    // Only how the fraction compares with one half matters: keep its first
    // digit and whether anything non-zero follows. That leaves at most twelve
    // digits, which long double holds exactly enough to round right.
    if (fraction.size() > 1) {
        const bool rest = fraction.find_first_not_of('0', 1) != std::string::npos;
        fraction = fraction.substr(0, 1) + (rest ? "1" : "");
    }
    const std::string shortForm = (negative ? "-" : "") + (whole.empty() ? "0" : whole) + "." + fraction + "0";
    // rintl follows the current rounding mode; this one sends a half to the even neighbour, so 2.5
    // gives 2 and 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::rintl(std::strtold(shortForm.c_str(), nullptr));
    // The range is tested after rounding: 2147483647.5 rounds up to 2147483648 and overflows,
    // while -2147483648.5 rounds to -2147483648 and still fits.
    ref.overflow = rounded < -2147483648.0L || rounded > 2147483647.0L;
    if (!ref.overflow) ref.value = static_cast<std::int32_t>(rounded);
    return ref;
}

// Strips the space character only, not tabs; a text of blanks alone comes out empty.
std::u16string Trimmed(const std::u16string& text) {
    std::size_t from = 0, to = text.size();
    while (from < to && text[from] == u' ') ++from;
    while (to > from && text[to - 1] == u' ') --to;
    return text.substr(from, to - from);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = fuzz::Text(data, size);
    const Reference ref = Expected(text);

    FUZZ_REQUIRE(basRegistry::IsNumber(text) == ref.number, "IsNumber agrees with the reference");
    // Zero stands for no exception.
    int thrown = 0;
    std::int32_t value = 0;
    try {
        value = basRegistry::ToInt32(text);
    } catch (const sys::Error& error) {
        thrown = error.Number();
    }
    // The error must differ from errOverflow because the two cases part ways below: a text that is
    // no number is written as a string, an overflow writes nothing.
    if (!ref.number) {
        FUZZ_REQUIRE(thrown != 0 && thrown != sys::errOverflow, "a text that is no number does not convert");
    } else if (ref.overflow) {
        FUZZ_REQUIRE(thrown == sys::errOverflow, "overflow exactly when the rounded number is out of range");
    } else {
        FUZZ_REQUIRE(thrown == 0, "no overflow within the range");
        FUZZ_REQUIRE(value == ref.value, "rounded to the nearest integer, a half to the even one");
    }

    // What SetValue makes of the same text.
    fake::registry().Reset();
    int setThrown = 0;
    try {
        basRegistry::SetValue(sys::hkeyClassesRoot, u"k", u"v", text);
    } catch (const sys::Error& error) {
        setThrown = error.Number();
    }
    const auto sets = fake::registry().CallsOf("set");
    FUZZ_REQUIRE(fake::registry().CallsOf("create").size() == 1, "SetValue creates the key first");
    FUZZ_REQUIRE(fake::registry().handles.empty(), "SetValue closes its key on every path");
    if (ref.number && ref.overflow) {
        FUZZ_REQUIRE(setThrown == sys::errOverflow && sets.empty(), "an overflow writes nothing and reaches the caller");
    } else if (ref.number) {
        // The unsigned conversion gives a negative number its two's complement bits, and the
        // shifts fix the byte order whatever the host's: -2 becomes FE FF FF FF.
        const auto bits = static_cast<std::uint32_t>(ref.value);
        const std::string bytes{char(bits), char(bits >> 8), char(bits >> 16), char(bits >> 24)};
        FUZZ_REQUIRE(setThrown == 0 && sets.size() == 1, "one write");
        FUZZ_REQUIRE(sets[0].type == sys::regDword && sets[0].data == bytes, "a number is a little-endian REG_DWORD");
    } else {
        FUZZ_REQUIRE(setThrown == 0 && sets.size() == 1, "one write");
        FUZZ_REQUIRE(sets[0].type == sys::regSz && sets[0].data == sys::ToAnsi(Trimmed(text)) + '\0',
                     "a text is written trimmed of blanks, with its NUL");
    }
    return 0;
}
