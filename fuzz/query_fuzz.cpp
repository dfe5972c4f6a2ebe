// QueryValue over any stored type and bytes, through the recording fake
// registry: never a crash, text cut at the first NUL, a DWORD read as a signed
// little-endian number, every other type the empty text, the key closed.
#include "fakes/fake_registry.h"
#include "fuzz_support.h"
#include "registry/basRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One byte chooses what is stored: the low three bits pick the type
    // (0: none, 1: REG_SZ, 2 and 3: REG_EXPAND_SZ and REG_BINARY, 4:
    // REG_DWORD, 5: REG_DWORD_BIG_ENDIAN, 6: REG_MULTI_SZ, 7: a type from the
    // next four bytes); bit 3 stores nothing (a missing value), bit 4 leaves
    // the key out. The rest is the stored data.
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    ++data, --size;
    std::uint32_t type = choice & 7;
    if (type == 6) type = 7;
    if ((choice & 7) == 7) {
        if (size < 4) return 0;
        type = data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
        data += 4, size -= 4;
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    fake::Registry& registry = fake::registry();
    registry.Reset();
    if (!(choice & 0x10)) registry.Put("app\\command", choice & 8 ? "other" : "", type, bytes);

    const RegValue value = basRegistry::QueryValue(sys::hkeyClassesRoot, u"App\\Command", u"");

    FUZZ_REQUIRE(registry.handles.empty(), "the key is closed");
    FUZZ_REQUIRE(basRegistry::regStatus == registry.calls.back().status && registry.calls.back().function == "close",
                 "regStatus ends with the close's status");
    RegValue expected = std::u16string();
    if (!(choice & 0x18)) {
        if (type == sys::regSz) {
            expected = sys::FromAnsi(bytes.substr(0, bytes.find('\0')));
        } else if (type == sys::regDword && bytes.size() <= 4) {
            // Fewer than four bytes fill the low end of the number.
            std::uint32_t bits = 0;
            for (std::size_t i = 0; i < bytes.size(); ++i) bits |= std::uint32_t(std::uint8_t(bytes[i])) << (8 * i);
            expected = static_cast<std::int32_t>(bits);
        }
    }
    FUZZ_REQUIRE(value == expected, "the stored text to its first NUL, a DWORD signed, anything else empty");
    if (const auto* text = std::get_if<std::u16string>(&value)) {
        FUZZ_REQUIRE(text->find(u'\0') == std::u16string::npos, "no NUL in a text read");
    }
    return 0;
}
