/*
 * Reads, writes and probes registry values, with each function holding its own key handle from
 * open to close. KeyExists and LookUpKey share one open-and-close helper; QueryValue reads through
 * the ANSI calls and decodes, while QueryRaw reads through the wide query and keeps the bytes.
 * SetValue picks number or text with the same parser that stands behind IsNumber and ToInt32.
 * regStatus is shared by all of them and overwritten by the closing call, so a status that must
 * outlive the close is carried in a local.
 */
#include "registry/basRegistry.h"

#include <string_view>

#include "common/text.h"

namespace basRegistry {

std::int32_t regStatus = 0;

namespace {

// Opens the key and closes it again: whether it could be opened, and the
// status of the open.
bool OpenAndClose(sys::HKey root, const std::u16string& keyPath, std::int32_t& status) {
    sys::HKey key = 0;
    status = regStatus = sys::RegOpenKeyA(root, sys::ToAnsi(keyPath).c_str(), &key);
    // The handle, preset to 0, decides whether the open worked. The caller's status was filled
    // above because the close below replaces regStatus.
    const bool opened = key != 0;
    regStatus = sys::RegCloseKey(key);
    return opened;
}

// The views point into the text given to ParseNumber, so that text must outlive the parts.
struct NumberParts {
    bool negative = false;
    std::u16string_view whole;     // digits before the point
    std::u16string_view fraction;  // digits after it
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Walks the text once from left to right and succeeds only if the walk reaches its end. " -12.50 "
// gives negative, whole "12" and fraction "50".
bool ParseNumber(std::u16string_view text, NumberParts& parts) {
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == u' ') ++i;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) parts.negative = text[i++] == u'-';
    std::size_t start = i;
    while (i < n && IsDigit(text[i])) ++i;
    parts.whole = text.substr(start, i - start);
    if (i < n && text[i] == u'.') {
        start = ++i;
        while (i < n && IsDigit(text[i])) ++i;
        parts.fraction = text.substr(start, i - start);
    }
    while (i < n && text[i] == u' ') ++i;
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" fail, and
    // so does "1 2", where the walk stops at the 2.
    return i == n && (!parts.whole.empty() || !parts.fraction.empty());
}

[[noreturn]] void Overflow() { throw sys::Error(sys::errOverflow, u"Overflow"); }

}  // namespace

bool IsNumber(const std::u16string& text) {
    NumberParts parts;
    return ParseNumber(text, parts);
}

std::int32_t ToInt32(const std::u16string& text) {
    NumberParts parts;
    if (!ParseNumber(text, parts)) throw sys::Error(sys::errTypeMismatch, u"Type mismatch");
    // Exact decimal arithmetic: no binary rounding of long digit strings.
    std::uint64_t magnitude = 0;
    for (char16_t c : parts.whole) {
        magnitude = magnitude * 10 + (c - u'0');
        // Tested after each digit, so the magnitude is at most 0x80000000 before the next
        // multiplication and cannot wrap, however long the text. 2147483648 itself must pass here,
        // since it is valid with a minus sign.
        if (magnitude > 0x80000000ull) Overflow();
    }
    if (!parts.fraction.empty()) {
        char16_t first = parts.fraction[0];
        bool restNonZero = parts.fraction.find_first_not_of(u'0', 1) != std::u16string_view::npos;
        // Only an exact half looks at the parity: 2.5 stays 2, 3.5 becomes 4, and 2.51 becomes 3
        // because a digit after the 5 is not zero.
        bool up = first > u'5' || (first == u'5' && (restNonZero || magnitude % 2 == 1));
        if (up) ++magnitude;
    }
    std::int64_t value = parts.negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    // The range is tested after rounding and with the sign: 2147483647.5 rounds up to 2147483648
    // and overflows, while -2147483648.5 stays at the even -2147483648 and passes.
    if (value < INT32_MIN || value > INT32_MAX) Overflow();
    return std::int32_t(value);
}

Boolean KeyExists(sys::HKey root, const std::u16string& keyPath) {
    std::int32_t status = 0;
    return OpenAndClose(root, keyPath, status) ? booleanTrue : booleanFalse;
}

Lookup LookUpKey(sys::HKey root, const std::u16string& keyPath) {
    Lookup lookup;
    lookup.there = OpenAndClose(root, keyPath, lookup.status);
    return lookup;
}

RegValue QueryValue(sys::HKey root, const std::u16string& keyPath, const std::u16string& valueName) {
    sys::HKey key = 0;
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    // Starts as the empty text, which every path that reads nothing usable returns unchanged.
    RegValue result = std::u16string();
    regStatus = sys::RegOpenKeyA(root, sys::ToAnsi(keyPath).c_str(), &key);
    if (key != 0) {
        const std::string name = sys::ToAnsi(valueName);
        // Asks for type and size only, with no data buffer; the type then selects how the second
        // query reads the value.
        regStatus = sys::RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
        if (type == sys::regSz) {
            // A buffer of as many blanks as the first phase reported bytes.
            std::string buffer(size, ' ');
            std::uint32_t dataType = 0;
            regStatus = sys::RegQueryValueExA(key, name.c_str(), nullptr, &dataType,
                                              reinterpret_cast<unsigned char*>(buffer.data()), &size);
            std::u16string textBuffer = sys::FromAnsi(buffer);
            if (regStatus == 0) {
                // Cuts at the first NUL, so the stored closing NUL and whatever follows it are
                // dropped; a text stored without one is returned whole.
                std::size_t nul = textBuffer.find(u'\0');
                result = nul == std::u16string::npos ? textBuffer : textBuffer.substr(0, nul);
            }
        } else if (type == sys::regDword) {
            std::uint32_t numberSize = 4;
            unsigned char data[4] = {};
            regStatus = sys::RegQueryValueExA(key, name.c_str(), nullptr, &type, data, &numberSize);
            // Little-endian, read as a signed number.
            const std::uint32_t bits = data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
            if (regStatus == 0) result = static_cast<std::int32_t>(bits);
        }
    }
    regStatus = sys::RegCloseKey(key);
    return result;
}

RawValue QueryRaw(sys::HKey root, const std::u16string& keyPath, const std::u16string& valueName) {
    RawValue value;
    sys::HKey key = 0;
    // If the open yields no key, this status is the one returned.
    std::int32_t status = regStatus = sys::RegOpenKeyA(root, sys::ToAnsi(keyPath).c_str(), &key);
    if (key != 0) {
        std::uint32_t size = 0;
        status = regStatus = sys::RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, nullptr, &size);
        // Another writer may make it longer between the two calls.
        while (status == 0 || status == sys::statusMoreData) {
            // size holds the length that the previous query reported; when the value has grown
            // since, the query reports more data and the loop tries again with the new length.
            value.data.resize(size);
            status = regStatus = sys::RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, value.data.data(), &size);
            if (status == 0) {
                // The value may also have become shorter, so the buffer is cut to the bytes really
                // delivered.
                value.data.resize(size);
                break;
            }
        }
    }
    regStatus = sys::RegCloseKey(key);
    value.there = status == 0;
    value.status = status;
    return value;
}

std::int32_t SetValue(sys::HKey root, const std::u16string& keyPath, const std::u16string& valueName,
                      const RegValue& value) {
    const std::u16string* textValue = std::get_if<std::u16string>(&value);
    // A text such as "12" is therefore stored as a number, just like an integer passed in
    // directly.
    const bool isNumber = textValue == nullptr || IsNumber(*textValue);

    sys::HKey key = 0;
    std::int32_t writeStatus = regStatus = sys::RegCreateKeyA(root, sys::ToAnsi(keyPath).c_str(), &key);
    const std::string name = sys::ToAnsi(valueName);
    std::int32_t setStatus;
    if (isNumber) {
        std::int32_t number;
        try {
            // The text has already passed IsNumber, so of ToInt32's two errors only the overflow
            // can arise here.
            number = textValue ? ToInt32(*textValue) : std::get<std::int32_t>(value);
        } catch (...) {
            // The overflow goes to the caller with the create's status kept;
            // the key is still released.
            sys::RegCloseKey(key);
            throw;
        }
        const std::uint32_t bits = static_cast<std::uint32_t>(number);
        // Low byte first, the reverse of how QueryValue puts the number together: 258 is written
        // as 02 01 00 00.
        const unsigned char data[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                       static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
        setStatus = regStatus = sys::RegSetValueExA(key, name.c_str(), 0, sys::regDword, data, 4);
    } else {
        // The length counts the NUL; in a single-byte code page, the characters.
        std::string data = sys::ToAnsi(text::TrimBlanks(*textValue));
        data += '\0';
        setStatus = regStatus = sys::RegSetValueExA(key, name.c_str(), 0, sys::regSz,
                                                    reinterpret_cast<const unsigned char*>(data.data()),
                                                    std::uint32_t(data.size()));
    }
    // The earlier failure wins: the status of the write counts only when the create succeeded.
    if (writeStatus == 0) writeStatus = setStatus;
    regStatus = sys::RegCloseKey(key);
    return writeStatus;
}

}  // namespace basRegistry
