// sys::ToAnsi, FromAnsi and unix.h's Utf8, Utf16 on iconv: Windows-1252 for ANSI, UTF-8 for the host.
#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "platform.h"
#include "unix.h"

namespace {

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
    thread_local iconv_t cd = Converter("CP1252", "UTF-16LE");
    return Convert<std::string>(cd, text, [](std::string& out, const char* src, std::size_t left) {
        // The five code points that stand for Windows-1252's undefined bytes
        // go back to those bytes; anything else it cannot hold is "?".
        char16_t c = static_cast<unsigned char>(src[0]) | static_cast<unsigned char>(src[1]) << 8;
        bool undefinedByte = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        out += undefinedByte ? static_cast<char>(c) : '?';
        return Utf16CharBytes(src, left);
    });
}

std::u16string FromAnsi(std::string_view ansi) {
    if (IsAscii(ansi.data(), ansi.size())) return std::u16string(ansi.begin(), ansi.end());
    thread_local iconv_t cd = Converter("UTF-16LE", "CP1252");
    // The five bytes that Windows-1252 leaves undefined map to the same code
    // points, as Windows maps them.
    return Convert<std::u16string>(cd, ansi, [](std::u16string& out, const char* src, std::size_t) {
        out += static_cast<char16_t>(static_cast<unsigned char>(src[0]));
        return std::size_t(1);
    });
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
