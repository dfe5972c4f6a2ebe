// Registry values that a writer of registry files easily gets wrong: quotes,
// backslashes, line breaks, characters outside the code page, empty values,
// binary and number types, the default value. Each must come back from a
// file with its type and bytes unchanged.
#pragma once

#include <vector>

#include "registry/reg_file.h"

namespace testvalues {

inline std::vector<unsigned char> Bytes(std::initializer_list<int> bytes) {
    std::vector<unsigned char> data;
    for (int b : bytes) data.push_back(static_cast<unsigned char>(b));
    return data;
}

inline regfile::Value Text(std::u16string name, std::u16string_view text) {
    return {std::move(name), false, 1, regfile::TextData(text)};
}

inline std::vector<regfile::Value> HardValues() {
    std::vector<unsigned char> longBinary;
    for (int i = 0; i < 700; ++i) longBinary.push_back(static_cast<unsigned char>(i * 13));
    return {
        Text(u"", u"the default value"),
        Text(u"quotes", u"say \"hi\" \"\""),
        Text(u"backslashes", u"c:\\dir\\\\double\\"),
        Text(u"backslash n", u"c:\\new\\temp"),
        Text(u"a \"quoted\\name\"", u"x"),
        Text(u"@", u"a value named @"),
        Text(u"empty", u""),
        Text(u"outside the code page", u"\u0141\u00f3d\u017a \u6e38\u620f \U0001F3AE"),
        Text(u"line breaks", u"one\r\ntwo\nthree\r"),
        Text(u"equals=and;semicolon", u"[not a key] ; nor a comment"),
        {u"NUL inside", false, 1, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0})},
        {u"dword", false, 4, Bytes({0x78, 0x56, 0x34, 0x12})},
        {u"qword", false, 11, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {u"binary over many lines", false, 3, longBinary},
        {u"empty binary", false, 3, {}},
        {u"type none", false, 0, Bytes({9})},
        {u"expand", false, 2, regfile::TextData(u"%SystemRoot%\\x")},
        {u"multi", false, 7, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
    };
}

}  // namespace testvalues
