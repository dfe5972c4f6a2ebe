// controls.h on Win32: the child windows that stand for a layout's controls.
#include "controls.h"

#include <cmath>

#include "dpi.h"

namespace winsys {

namespace {

// Turns the parts of a window description into Win32 objects: child windows, colours and fonts.
// The control's kind selects a row of window class and styles, which creation combines with the
// converted position and size. The functions keep no state between calls.
struct WindowKind {
    const wchar_t* className;
    DWORD style;
    DWORD extendedStyle;
};

WindowKind KindOf(sys::ControlKind kind) {
    switch (kind) {
        case sys::ControlKind::Frame:
            // Clips its siblings: it never paints over the controls inside it.
            return {L"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS, 0};
        case sys::ControlKind::TextBox:
            // WS_TABSTOP is set for the same kinds that TakesFocus accepts; a new kind must be
            // added in both places.
            return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
        case sys::ControlKind::Button:
            return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
        case sys::ControlKind::Label:
            // Breaks its caption at blanks and clips the rest; reports clicks.
            return {L"STATIC", SS_LEFT | SS_NOTIFY | SS_NOPREFIX, 0};
    }
    return {L"STATIC", 0, 0};
}

}  // namespace

HWND CreateControl(HWND parent, const sys::ControlLayout& control, POINT containerTwips, int dpi, int id) {
    WindowKind kind = KindOf(control.kind);
    // A null caption becomes an empty one.
    std::u16string caption = control.caption ? control.caption : u"";
    // WS_VISIBLE shows a child only once its parent is visible. For a child window the menu
    // argument carries the control's id.
    return CreateWindowExW(kind.extendedStyle, kind.className, Wide(caption), WS_CHILD | WS_VISIBLE | kind.style,
                           TwipsToPixels(containerTwips.x + control.left, dpi),
                           TwipsToPixels(containerTwips.y + control.top, dpi), TwipsToPixels(control.width, dpi),
                           TwipsToPixels(control.height, dpi), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

bool TakesFocus(sys::ControlKind kind) {
    return kind == sys::ControlKind::Button || kind == sys::ControlKind::TextBox;
}

COLORREF SystemColor(std::uint32_t color, int defaultIndex) {
    // Tested first, so that the default marker is never read as an index or a colour.
    if (color == sys::colorDefault) return GetSysColor(defaultIndex);
    // The low byte is the index: 0x8000000F gives 15, the button face.
    if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFFu));
    return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

HFONT CreateControlFont(const sys::Font& font, int dpi) {
    LOGFONTA description{};
    // Without a face, the description's size, weight and charset are ignored too.
    double points = font.face ? font.points : sys::defaultFontPoints;
    // A negative height asks for the character height without internal leading: 9 points at 96 DPI
    // give -12.
    description.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
    description.lfWeight = font.face ? font.weight : FW_NORMAL;
    description.lfCharSet = static_cast<BYTE>(font.face ? font.charset : DEFAULT_CHARSET);
    description.lfQuality = DEFAULT_QUALITY;
    // Cuts a longer name to 31 characters and the terminator.
    lstrcpynA(description.lfFaceName, font.face ? font.face : "MS Shell Dlg 2", LF_FACESIZE);
    return CreateFontIndirectA(&description);
}

}  // namespace winsys
