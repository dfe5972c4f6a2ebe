// sys::ToAnsi, FromAnsi and unix.h's Utf8, Utf16: Windows-1252 for ANSI, UTF-8 for the host.
//
// Windows-1252 is a table here rather than an iconv converter: glibc loads
// that converter as a shared module at run time, which costs time and, in the
// statically linked program, would bring a second C library along. UTF-8 and
// UTF-16 are built into glibc's iconv.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <stdexcept>

#include "platform.h"
#include "unix.h"

namespace {

// Bytes 0x80 to 0x9F; 0x00 to 0x7F and 0xA0 to 0xFF are the same code points.
// The five bytes Windows-1252 leaves undefined map to the same code points, as
// Windows maps them.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// One converter per direction, opened on first use. iconv keeps state, so each
// thread gets its own.
iconv_t Converter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv cannot convert ") + from);
    return cd;
}

// Converts `in` with `cd`; each input unit of `unit` bytes that the target
// cannot hold is passed to `onInvalid`, which appends its replacement.
template <typename Out, typename In, typename Replace>
Out Convert(iconv_t cd, const In& in, Replace onInvalid) {
    Out out;
    using OutUnit = typename Out::value_type;
    const char* src = reinterpret_cast<const char*>(in.data());
    std::size_t srcLeft = in.size() * sizeof(typename In::value_type);
    std::string buffer(srcLeft * 4 + 16, '\0');
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        std::size_t rc = iconv(cd, const_cast<char**>(&src), &srcLeft, &dst, &dstLeft);
        out.append(reinterpret_cast<const OutUnit*>(buffer.data()), (dst - buffer.data()) / sizeof(OutUnit));
        if (rc == static_cast<std::size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
            std::size_t consumed = onInvalid(out, src, srcLeft);
            src += consumed;
            srcLeft -= consumed;
        } else if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            break;
        }
    }
    return out;
}

bool IsAscii(const char16_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80) return false;
    return true;
}

bool IsAscii(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Skips one UTF-16 character (a surrogate pair counts as one).
std::size_t Utf16CharBytes(const char* src, std::size_t left) {
    char16_t first = static_cast<unsigned char>(src[0]) | static_cast<unsigned char>(src[1]) << 8;
    if (first >= 0xD800 && first <= 0xDBFF && left >= 4) {
        char16_t second = static_cast<unsigned char>(src[2]) | static_cast<unsigned char>(src[3]) << 8;
        if (second >= 0xDC00 && second <= 0xDFFF) return 4;
    }
    return 2;
}

}  // namespace

namespace sys {

std::string ToAnsi(std::u16string_view text) {
    if (IsAscii(text.data(), text.size())) return std::string(text.begin(), text.end());
    std::string ansi;
    ansi.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            ansi += static_cast<char>(c);
            continue;
        }
        const char16_t* found = std::find(std::begin(kHigh), std::end(kHigh), c);
        // The five undefined bytes stand for themselves (see kHigh), so their
        // code points go back to them. Anything else is "?", a surrogate pair
        // being one character, except the tag characters U+E0000 to U+E007F,
        // which are dropped as glibc's converters drop them.
        if (found != std::end(kHigh)) {
            ansi += static_cast<char>(0x80 + (found - std::begin(kHigh)));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            if (!(c == 0xDB40 && text[i + 1] <= 0xDC7F)) ansi += '?';
            ++i;
        } else {
            ansi += '?';
        }
    }
    return ansi;
}

std::u16string FromAnsi(std::string_view ansi) {
    if (IsAscii(ansi.data(), ansi.size())) return std::u16string(ansi.begin(), ansi.end());
    std::u16string text;
    text.reserve(ansi.size());
    for (char byte : ansi) {
        unsigned char b = static_cast<unsigned char>(byte);
        text += b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b);
    }
    return text;
}

}  // namespace sys

namespace unixsys {

std::string Utf8(std::u16string_view text) {
    if (IsAscii(text.data(), text.size())) return std::string(text.begin(), text.end());
    thread_local iconv_t cd = Converter("UTF-8", "UTF-16LE");
    return Convert<std::string>(cd, text, [](std::string& out, const char* src, std::size_t left) {
        out += "\xEF\xBF\xBD";
        return Utf16CharBytes(src, left);
    });
}

std::u16string Utf16(std::string_view utf8) {
    if (IsAscii(utf8.data(), utf8.size())) return std::u16string(utf8.begin(), utf8.end());
    thread_local iconv_t cd = Converter("UTF-16LE", "UTF-8");
    return Convert<std::u16string>(cd, utf8, [](std::u16string& out, const char*, std::size_t) {
        out += u'\uFFFD';
        return std::size_t(1);
    });
}

std::string AnsiToHost(std::string_view ansi) { return Utf8(sys::FromAnsi(ansi)); }
std::string HostToAnsi(std::string_view host) { return sys::ToAnsi(Utf16(host)); }

}  // namespace unixsys
