/*
 * Both commands pass through commandTail, which takes a number as its decimal text; only the ut2k3
 * tail is then renamed and tested for being empty.
 */
#include "patch/statusCaptions.h"

#include "common/text.h"

namespace {
constexpr char16_t argumentSuffix[] = u" \"%1\"";

std::u16string TextForm(const RegValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        std::string digits = std::to_string(*number);
        return std::u16string(digits.begin(), digits.end());
    }
    return std::get<std::u16string>(value);
}
}  // namespace

std::u16string commandTail(const RegValue& command) {
    std::u16string text = TextForm(command);
    std::size_t lastBackslash = text.rfind(u'\\');
    std::u16string tail = lastBackslash == std::u16string::npos ? text : text.substr(lastBackslash + 1);
    return text::ReplaceAll(tail, argumentSuffix, u"");
}

StatusCaptions statusCaptions(const RegValue& unrealCommand, const RegValue& ut2k3Command) {
    // The handler copy is shown under the name of the game that it starts.
    std::u16string ut2k3Tail = text::ReplaceAll(commandTail(ut2k3Command), u"velqor.exe", u"ut2003.exe");
    StatusCaptions captions;
    captions.statunreal = u"unreal:// = " + commandTail(unrealCommand);
    // The tail is empty for an empty command or one that ends in a backslash; the unreal line then
    // ends after its equals sign.
    captions.statut2k3 = ut2k3Tail.empty() ? u"ut2k3:// = NOTHING" : u"ut2k3:// = " + ut2k3Tail;
    return captions;
}
