#include "accessibility.h"
#include "backend.h"
#include "dpi.h"
#include "scale.h"
#include "standard_accessible.h"

#include <commctrl.h>

namespace vcl {

namespace {

constexpr wchar_t kFormClass[] = L"TDuelForm";
// Labels are painted beneath the windowed controls, never over them.
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_APPWINDOW;

ChildControl* ControlOf(HWND child) {
    return reinterpret_cast<ChildControl*>(GetWindowLongPtrW(child, GWLP_USERDATA));
}

TForm::Impl* FormOf(HWND window) {
    return reinterpret_cast<TForm::Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void FocusFirstControl(HWND window) {
    if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE); first != nullptr) {
        SetFocus(first);
    }
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, FormOf(window)->background);
        return 1;
    }
    case kRepaintChanged:
        RepaintChanged(*FormOf(window)->form);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        PaintLabels(dc, *FormOf(window));
        EndPaint(window, &paint);
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
            const ChildControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
            if (control != nullptr && control->kind == ChildControl::Kind::Button) {
                ClickButton(*static_cast<TButton*>(control->owner), *FormOf(window)->form);
                return 0;
            }
        }
        break;
    case dpi::kGetScaledSizeMessage:
        // The size this window will take at the new dpi, so that the system
        // suggests exactly that rectangle with WM_DPICHANGED.
        *reinterpret_cast<SIZE*>(lParam) =
            FormOf(window)->WindowSize(dpi::Usable(static_cast<UINT>(wParam)));
        return TRUE;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        FormOf(window)->FitToDpi(dpi::Usable(HIWORD(wParam)));
        return 0;
    }
    case WM_GETOBJECT:
        if (const auto answer = AnswerFormObject(window, wParam, lParam)) {
            return *answer;
        }
        break;
    // However the window is activated (a click, the taskbar, Alt+Tab, a
    // window closing above it), the button takes the focus back; and so it
    // does when the focus is given to the form itself.
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            FocusFirstControl(window);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        FocusFirstControl(window);
        return 0;
    case WM_NCDESTROY:
        ReleaseKept(window);
        break;
    case WM_UPDATEUISTATE:
        FormOf(window)->UpdateUiState(wParam);
        break; // the system hands it on to the children
    case WM_QUERYUISTATE:
        return FormOf(window)->focusCuesHidden ? kHiddenCues : 0;
    case WM_NOTIFY:
        // The button draws no focus rectangle while the cues are hidden.
        if (const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
            draw->hdr.code == NM_CUSTOMDRAW && draw->dwDrawStage == CDDS_PREPAINT &&
            FormOf(window)->focusCuesHidden) {
            return CDRF_SKIPPOSTPAINT;
        }
        break;
    case WM_DESTROY:
        if (const TForm* main = Application().MainForm();
            main != nullptr && main->Backend().window == window) {
            PostQuitMessage(0);
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterFormClass() {
    static const bool registered = [] {
        WNDCLASSEXW formClass{};
        formClass.cbSize = sizeof formClass;
        formClass.style = 0; // labels repaint where they change, not on every resize
        formClass.lpfnWndProc = FormProc;
        formClass.hInstance = ProgramInstance();
        // On the window from its creation, so that the desktop never maps it
        // with the system's default icon, not even for one frame.
        formClass.hIcon = LoadIconW(ProgramInstance(), L"MAINICON");
        formClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        formClass.lpszClassName = kFormClass;
        return RegisterClassExW(&formClass) != 0;
    }();
    (void)registered;
}

// The form's font at the window's dpi: the same size in points as designed.
HFONT LoadFont(const TForm::Impl& form) {
    const int pixels = FontPixels(form.fontHeight, form.designDpi, form.dpi);
    return CreateFontW(form.fontHeight < 0 ? -pixels : pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                       FALSE, static_cast<DWORD>(form.fontCharset), OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       form.fontName.c_str());
}

// The program's icon at the size the system shows it at dpi, for the title
// bar (ICON_SMALL) or the taskbar and task switcher (ICON_BIG).
HICON LoadProgramIcon(WPARAM kind, UINT dpi) {
    const bool small = kind == ICON_SMALL;
    return static_cast<HICON>(LoadImageW(ProgramInstance(), L"MAINICON", IMAGE_ICON,
                                         dpi::SystemMetric(small ? SM_CXSMICON : SM_CXICON, dpi),
                                         dpi::SystemMetric(small ? SM_CYSMICON : SM_CYICON, dpi),
                                         LR_DEFAULTCOLOR));
}

// Whether the class's icons, which the system loads at its own dpi's sizes
// (the small one made from the same resource), are those dpi calls for: then
// the window needs none of its own, and the start is spared loading them
// again and handing them to the desktop twice more.
bool ClassIconsFit(UINT dpi) {
    return dpi::SystemMetric(SM_CXICON, dpi) == GetSystemMetrics(SM_CXICON) &&
           dpi::SystemMetric(SM_CXSMICON, dpi) == GetSystemMetrics(SM_CXSMICON);
}

// Sets the new icon, then lets go of the one it replaces.
void ReplaceIcon(HWND window, WPARAM kind, HICON& icon, HICON replacement) {
    SendMessageW(window, WM_SETICON, kind, reinterpret_cast<LPARAM>(replacement));
    DestroyIcon(icon);
    icon = replacement;
}

// The record of one of the form's own controls, or null for a window that
// is none (a grandchild, such as a control's own parts).
const ChildControl* OwnControl(HWND child, const TForm::Impl& form) {
    const ChildControl* control = ControlOf(child);
    return control != nullptr && GetParent(child) == form.window ? control : nullptr;
}

// Children take the new font and their places at the new scale.
BOOL CALLBACK FitChild(HWND child, LPARAM formImpl) {
    const auto& form = *reinterpret_cast<const TForm::Impl*>(formImpl);
    if (const ChildControl* control = OwnControl(child, form)) {
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(form.font), TRUE);
        PlaceChild(child, *control, form);
    }
    return TRUE;
}

BOOL CALLBACK PlaceOwnChild(HWND child, LPARAM formImpl) {
    const auto& form = *reinterpret_cast<const TForm::Impl*>(formImpl);
    if (const ChildControl* control = OwnControl(child, form)) {
        PlaceChild(child, *control, form);
    }
    return TRUE;
}

// The system's own brush for its button face, so a change of desktop colours
// shows at once; deleting a system brush is harmless.
HBRUSH BackgroundBrush(TColor color) {
    if (color.kind == TColor::Kind::ButtonFace) {
        return GetSysColorBrush(COLOR_BTNFACE);
    }
    return CreateSolidBrush(ToColorRef(color));
}

// How the program was told to show its first window (maximised, minimised
// without activation, ...), as SW_SHOWDEFAULT stands for; asked for directly,
// since not every system honours SW_SHOWDEFAULT.
int StartingShowCommand() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
}

[[noreturn]] void CannotCreateWindow() {
    const DWORD error = GetLastError();
    const std::wstring text = ToWide("The program could not create its window (Windows error " +
                                     std::to_string(error) + ").");
    MessageBoxW(nullptr, text.c_str(), L"Duel", MB_OK | MB_ICONERROR);
    ExitProcess(1);
}

} // namespace

TForm::Impl::~Impl() {
    if (window != nullptr && IsWindow(window)) {
        DestroyWindow(window);
    }
    DeleteObject(font);
    DeleteObject(background);
    DestroyIcon(smallIcon);
    DestroyIcon(bigIcon);
}

void TForm::Impl::FitToDpi(UINT dotsPerInch) {
    dpi = dotsPerInch;
    scale = ScaleFactor(dpi);
    const HFONT previous = font;
    font = LoadFont(*this);
    captionSizes.clear();
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EnumChildWindows(window, FitChild, reinterpret_cast<LPARAM>(this));
    DeleteObject(previous);
    if (bigIcon != nullptr || !ClassIconsFit(dpi)) {
        ReplaceIcon(window, ICON_SMALL, smallIcon, LoadProgramIcon(ICON_SMALL, dpi));
        ReplaceIcon(window, ICON_BIG, bigIcon, LoadProgramIcon(ICON_BIG, dpi));
    }
    RefitLabels(*form);
    // A maximised or minimised window keeps the size the system gave it.
    if (!IsZoomed(window) && !IsIconic(window)) {
        ApplyClientSize();
    }
    InvalidateRect(window, nullptr, TRUE);
}

void TForm::Impl::UpdateUiState(WPARAM change) {
    const WORD action = LOWORD(change);
    if ((HIWORD(change) & UISF_HIDEFOCUS) == 0 || (action != UIS_SET && action != UIS_CLEAR)) {
        return;
    }
    if (const bool hidden = action == UIS_SET; hidden != focusCuesHidden) {
        focusCuesHidden = hidden;
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

SIZE TForm::Impl::WindowSize(UINT dotsPerInch) const {
    const double factor = ScaleFactor(dotsPerInch);
    return dpi::WindowSize({Scaled(clientWidth, factor), Scaled(clientHeight, factor)}, kFormStyle,
                           kFormExStyle, dotsPerInch);
}

// The frame as the window has it now: not every system draws it at the dpi
// that AdjustWindowRectExForDpi assumes.
void TForm::Impl::ApplyClientSize() const {
    if (!placed) {
        return;
    }
    RECT bounds{};
    RECT client{};
    GetWindowRect(window, &bounds);
    GetClientRect(window, &client);
    const int width = Scaled(clientWidth, scale) + (bounds.right - bounds.left) - client.right;
    const int height = Scaled(clientHeight, scale) + (bounds.bottom - bounds.top) - client.bottom;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Impl::Place() {
    placed = true;
    ApplyClientSize();
    EnumChildWindows(window, PlaceOwnChild, reinterpret_cast<LPARAM>(this));
}

TForm::TForm(TComponent* AOwner, const TFormDescription& description)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>()) {
    RegisterFormClass();
    impl_->form = this;
    impl_->fontName = ToWide(description.font.name);
    impl_->fontHeight = description.font.height;
    impl_->fontCharset = description.font.charset;
    impl_->designDpi = description.pixelsPerInch;
    impl_->background = BackgroundBrush(description.color);
    impl_->clientWidth = description.clientWidth;
    impl_->clientHeight = description.clientHeight;
    // The system chooses where the window opens; only its size is designed.
    impl_->window =
        CreateWindowExW(kFormExStyle, kFormClass, ToWide(description.caption).c_str(), kFormStyle,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                        nullptr, ProgramInstance(), impl_.get());
    if (impl_->window == nullptr) {
        CannotCreateWindow();
    }
    impl_->FitToDpi(dpi::OfWindow(impl_->window));
}

void TForm::SetCaption(std::string_view caption) {
    SetWindowTextW(impl_->window, ToWide(caption).c_str());
}

std::string TForm::Caption() const {
    std::wstring caption(static_cast<std::size_t>(GetWindowTextLengthW(impl_->window)) + 1, L'\0');
    caption.resize(static_cast<std::size_t>(
        GetWindowTextW(impl_->window, caption.data(), static_cast<int>(caption.size()))));
    return ToUtf8(caption);
}

void TForm::SetClientWidth(int width) {
    impl_->clientWidth = width;
    impl_->ApplyClientSize();
}

void TForm::SetClientHeight(int height) {
    impl_->clientHeight = height;
    impl_->ApplyClientSize();
}

int TForm::ClientWidth() const {
    return impl_->clientWidth;
}

int TForm::ClientHeight() const {
    return impl_->clientHeight;
}

void TForm::Show() {
    if (!impl_->shown) {
        // Focus cues hidden until the keyboard is used, as in the system's own
        // dialogs: shown where the user asked for them always, and where the
        // system knows the program was started from the keyboard.
        BOOL alwaysCues = FALSE;
        SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &alwaysCues, 0);
        impl_->focusCuesHidden = alwaysCues == FALSE;
        SendMessageW(impl_->window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, kHiddenCues), 0);
        impl_->Place();
    }
    ShowWindow(impl_->window, impl_->shown ? SW_SHOW : StartingShowCommand());
    impl_->shown = true;
    UpdateWindow(impl_->window);
    if (GetActiveWindow() == impl_->window) {
        FocusFirstControl(impl_->window);
    }
}

} // namespace vcl
