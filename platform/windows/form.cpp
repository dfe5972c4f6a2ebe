// sys::Form on Win32: a top-level window built from its description.
#include <algorithm>
#include <vector>

#include "shared/report_exception.h"
#include "controls.h"
#include "dpi.h"
#include "forms.h"
#include "picture.h"

namespace {

constexpr wchar_t formClass[] = L"VelqorForm";
// With no sizing border and no WS_VISIBLE, the window is created hidden at a fixed size and stays
// hidden until Show. Create passes the same styles to AdjustWindowRectEx, so the outer size
// follows a change here.
constexpr DWORD formStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD formExtendedStyle = WS_EX_CONTROLPARENT;
constexpr int firstControlId = 100;  // clear of IDOK and IDCANCEL

}  // namespace

namespace sys {

// The Win32 side of a form, held in peer_ while the form is loaded. It owns the window, the fonts
// and the brush. The window stores its address, so it must not move.
struct Form::Peer {
    struct Control {
        // Points into the layout given to Create, whose control entries must outlive the peer.
        const ControlLayout* layout;
        HWND window;
    };

    Form& form;
    HWND window = nullptr;
    // Set by EnsureLoaded once Create has succeeded, so a peer dropped after a failed Create does
    // not lower a count it never raised.
    bool counted = false;  // counted among the loaded windows
    int dpi = 96;
    std::vector<Control> controls;
    HFONT defaultFont = nullptr;
    std::vector<HFONT> ownFonts;
    HBRUSH background = nullptr;  // the picture, for windows that have one
    HWND focus = nullptr;         // where the focus goes when the window is activated

    explicit Peer(Form& owner) : form(owner) {}
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void Create(const FormLayout& layout);
    const Control* Named(std::string_view name) const;
    const Control* Of(HWND control) const;
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void CreateControls(const FormLayout& layout);
    void ArrangeTabOrder();
    LRESULT ControlColor(HDC dc, HWND control);
};

namespace {

void RegisterFormClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Form::Peer::WindowProc;
    windowClass.hInstance = winsys::Instance();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour in place of a class brush is passed as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = formClass;
    // A failed registration leaves the flag false, so the next form tries again.
    registered = RegisterClassExW(&windowClass) != 0;
}

HICON ProgramIcon(int size) {
    // A shared icon belongs to the system, which is why the peer never destroys it.
    return static_cast<HICON>(LoadImageW(winsys::Instance(), MAKEINTRESOURCEW(IDI_VELQOR), IMAGE_ICON, size, size,
                                         LR_SHARED));
}

}  // namespace

// Runs in two situations. If the window still exists, its pointer to the peer is cleared first, so
// the messages DestroyWindow sends go to DefWindowProcW and WM_NCDESTROY does not delete the peer
// again. If the user closed the window, WindowProc has already set window to null and does the
// counting itself. Fonts and brush go last, when no control uses them any more.
Form::Peer::~Peer() {
    if (window) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
        if (counted) winsys::FormUnloaded();
    }
    if (defaultFont) DeleteObject(defaultFont);
    for (HFONT font : ownFonts) DeleteObject(font);
    if (background) DeleteObject(background);
}

// The window comes first at a default size, because its DPI can be asked only once it exists;
// size, brush, fonts and controls all depend on that DPI. On a throw, the caller's unique_ptr
// destroys whatever was made so far.
void Form::Peer::Create(const FormLayout& layout) {
    RegisterFormClass();
    std::u16string caption = layout.caption ? layout.caption : u"";
    window = CreateWindowExW(formExtendedStyle, formClass, winsys::Wide(caption), formStyle, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, winsys::Instance(), this);
    if (!window) throw Error(errCantCreateObject, u"Could not create the window " + caption);

    // The client area in twips, at this window's DPI.
    dpi = winsys::WindowDpi(window);
    // For example, 4800 twips are 320 pixels at 96 DPI and 400 at 120.
    SIZE client{winsys::TwipsToPixels(layout.clientWidth, dpi), winsys::TwipsToPixels(layout.clientHeight, dpi)};
    RECT frame{0, 0, client.cx, client.cy};
    // The frame grows outwards from the client area, so left and top turn negative and the outer
    // size is a difference, not right and bottom alone.
    AdjustWindowRectEx(&frame, formStyle, FALSE, formExtendedStyle);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    if (layout.icon == Asset::Icon) {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(SM_CXICON))));
        SendMessageW(window, WM_SETICON, ICON_SMALL,
                     reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(SM_CXSMICON))));
    }
    if (layout.picture == Asset::Background) background = winsys::BackgroundBrush(IDR_BACKGROUND, client, dpi);

    defaultFont = winsys::CreateControlFont(Font{}, dpi);
    CreateControls(layout);
    ArrangeTabOrder();
}

void Form::Peer::CreateControls(const FormLayout& layout) {
    int id = firstControlId;
    for (const ControlLayout& control : layout.controls) {
        // Places inside a frame count from the frame's corner.
        POINT container{0, 0};
        // The offset is the frame's own left and top, still in twips. A container name that
        // matches no control leaves it at 0, 0.
        if (control.container) {
            for (const ControlLayout& frame : layout.controls) {
                if (std::string_view(frame.name) == control.container) container = {frame.left, frame.top};
            }
        }
        HWND child = winsys::CreateControl(window, control, container, dpi, id++);
        if (!child) throw Error(errCantCreateObject, u"Could not create the control " + FromAnsi(control.name));
        HFONT font = defaultFont;
        if (control.font.face) {
            font = winsys::CreateControlFont(control.font, dpi);
            // WM_SETFONT does not hand over ownership, so the peer keeps the font until the window
            // is gone.
            ownFonts.push_back(font);
        }
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        controls.push_back({&control, child});
    }
}

// The dialog manager moves the focus in the order of the child windows, so
// they are stacked in tab-index order. Frames go to the bottom: they take no
// focus and must not cover the controls inside them.
void Form::Peer::ArrangeTabOrder() {
    // These pointers into controls stay valid because the vector no longer grows after
    // CreateControls.
    std::vector<const Control*> order;
    for (const Control& control : controls) {
        if (control.layout->kind != ControlKind::Frame) order.push_back(&control);
    }
    // Stable, so controls with equal tab indexes keep their layout order.
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->layout->tabIndex < b->layout->tabIndex; });
    // Each window is placed directly below the one before. Controls A, B and C with tab indexes 2,
    // 0 and 1 end up as B, C, A from the top.
    HWND after = HWND_TOP;
    for (const Control* control : order) {
        SetWindowPos(control->window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control->window;
        // The first control in tab order that takes the focus gets it when the window is first
        // activated.
        if (!focus && winsys::TakesFocus(control->layout->kind)) focus = control->window;
    }
    for (const Control& control : controls) {
        if (control.layout->kind == ControlKind::Frame) {
            SetWindowPos(control.window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
}

const Form::Peer::Control* Form::Peer::Named(std::string_view name) const {
    for (const Control& control : controls) {
        if (name == control.layout->name) return &control;
    }
    return nullptr;
}

// Finds a control by its window. A null or foreign handle gives nullptr, which Handle relies on
// for commands that come from no control.
const Form::Peer::Control* Form::Peer::Of(HWND child) const {
    for (const Control& control : controls) {
        if (control.window == child) return &control;
    }
    return nullptr;
}

// Labels in their colour; over a picture, labels (and frames) let it show
// through: the background brush is aligned to the window's corner.
LRESULT Form::Peer::ControlColor(HDC dc, HWND child) {
    const Control* control = Of(child);
    bool label = control && control->layout->kind == ControlKind::Label;
    if (label) SetTextColor(dc, winsys::SystemColor(control->layout->foreColor, COLOR_BTNTEXT));
    // Frames always show the picture, labels only when marked transparent. Other labels get the
    // plain button face below.
    if (background && control && (control->layout->transparent || !label)) {
        SetBkMode(dc, TRANSPARENT);
        POINT corner{0, 0};
        MapWindowPoints(child, window, &corner, 1);
        // A child at 40, 25 gets the brush origin -40, -25, so its top left pixel shows the
        // picture's pixel 40, 25 and no seam appears.
        SetBrushOrgEx(dc, -corner.x, -corner.y, nullptr);
        // Windows does not delete a brush returned here; it stays the peer's.
        return reinterpret_cast<LRESULT>(background);
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT Form::Peer::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            HWND child = reinterpret_cast<HWND>(lParam);
            const Control* control = Of(child);
            if (control && HIWORD(wParam) == BN_CLICKED &&  // STN_CLICKED for labels: the same code
                (control->layout->kind == ControlKind::Button || control->layout->kind == ControlKind::Label)) {
                // An exception must not unwind through the window procedure into the system code
                // that called it.
                try {
                    // Click may close this very form, which deletes the peer through WM_NCDESTROY.
                    // Nothing after the call may touch a member.
                    form.Click(control->layout->name);
                } catch (...) {
                    ReportCurrentException();
                }
            } else if (!child && LOWORD(wParam) == IDOK) {
                // Enter: the dialog manager asks for the default button, and
                // there is none; Enter presses the focused button instead.
                const Control* focused = Of(GetFocus());
                if (focused && focused->layout->kind == ControlKind::Button) {
                    // The button answers with an ordinary BN_CLICKED command, so Enter takes the
                    // same path as the mouse.
                    SendMessageW(focused->window, BM_CLICK, 0, 0);
                }
            }
            // Escape arrives as IDCANCEL without a control and ends here with no effect.
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            return ControlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_ERASEBKGND:
            if (background) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                RECT client;
                GetClientRect(window, &client);
                SetBrushOrgEx(dc, 0, 0, nullptr);
                FillRect(dc, &client, background);
                return 1;
            }
            break;
        case WM_ACTIVATE:
            // The focus leaves with the window and comes back to the same control.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focused = GetFocus();
                // If the focus has already gone elsewhere, the control remembered earlier is kept.
                if (focused && IsChild(window, focused)) focus = focused;
            } else {
                SetFocus(focus ? focus : window);
            }
            // DefWindowProcW is left out because on activation it would move the focus to the
            // window itself.
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Form::Peer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* peer = static_cast<Peer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Create's CreateWindowExW has not returned yet, but Handle already needs the window for
        // the messages sent meanwhile.
        peer->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(peer));
    }
    auto* peer = reinterpret_cast<Peer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Reached before WM_NCCREATE has stored the pointer and after it has been cleared.
    if (!peer) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Closed: the window is unloaded. The form may be loaded anew later.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        peer->window = nullptr;
        bool counted = peer->counted;
        // Taken out of the form first, so the form already counts as unloaded while the peer is
        // destroyed. counted was copied because the peer is gone after reset; from there on only
        // the parameters are used.
        std::unique_ptr<Peer> unloaded = std::move(peer->form.peer_);
        unloaded.reset();
        if (counted) winsys::FormUnloaded();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return peer->Handle(message, wParam, lParam);
}

Form::Form(const FormLayout& layout) : layout_(layout) {}
// Defined here because unique_ptr needs the complete Peer to delete it.
Form::~Form() = default;

// peer_ is set only after Create succeeds, so a failure leaves the form unloaded and the next use
// tries again. It is set before Load, so Load can call Text or SetText without loading a second
// time. Load may also close the form, so callers must test peer_ again.
void Form::EnsureLoaded() {
    if (peer_) return;
    auto peer = std::make_unique<Peer>(*this);
    peer->Create(layout_);
    peer->counted = true;
    winsys::FormLoaded();
    peer_ = std::move(peer);
    Load();
}

void Form::Show() {
    EnsureLoaded();
    if (!peer_) return;  // Load closed it again
    HWND window = peer_->window;
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
}

bool Form::Loaded() const { return peer_ != nullptr; }

std::u16string Form::Text(std::string_view control) {
    EnsureLoaded();
    const Peer::Control* found = peer_ ? peer_->Named(control) : nullptr;
    if (!found) return {};
    int length = GetWindowTextLengthW(found->window);
    // One character more than the text, for the terminating null that GetWindowTextW writes; the
    // second resize cuts it off.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    length = GetWindowTextW(found->window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void Form::SetText(std::string_view control, const std::u16string& text) {
    EnsureLoaded();
    const Peer::Control* found = peer_ ? peer_->Named(control) : nullptr;
    if (found) SetWindowTextW(found->window, winsys::Wide(text));
}

Hwnd Form::Handle() {
    EnsureLoaded();
    return peer_ ? reinterpret_cast<Hwnd>(peer_->window) : 0;
}

}  // namespace sys

namespace winsys {

// A null window leaves the name empty and gives false. A class name too long for the buffer is cut
// to 31 characters and still cannot equal the shorter formClass.
bool IsForm(HWND window) {
    wchar_t name[32] = L"";
    GetClassNameW(window, name, 32);
    return lstrcmpW(name, formClass) == 0;
}

}  // namespace winsys
