#include "accessibility.h"
#include "backend.h"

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
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        PaintLabels(dc, *FormOf(window), paint.rcPaint);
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
    case WM_GETOBJECT:
        if (const auto answer = AnswerFormObject(window, wParam, lParam)) {
            return *answer;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            FocusFirstControl(window);
            return 0;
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
        formClass.hIcon = LoadIconW(ProgramInstance(), L"MAINICON");
        formClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        formClass.lpszClassName = kFormClass;
        return RegisterClassExW(&formClass) != 0;
    }();
    (void)registered;
}

// A negative height is a character height in pixels at designDpi; the screen
// gets the same size in points.
HFONT LoadFont(const TFontDescription& description, int designDpi) {
    HDC screen = GetDC(nullptr);
    const int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return CreateFontW(MulDiv(description.height, screenDpi, designDpi), 0, 0, 0, FW_NORMAL, FALSE,
                       FALSE, FALSE, static_cast<DWORD>(description.charset), OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       ToWide(description.name).c_str());
}

// The system's own brush for its button face, so a change of desktop colours
// shows at once; deleting a system brush is harmless.
HBRUSH BackgroundBrush(TColor color) {
    if (color.kind == TColor::Kind::ButtonFace) {
        return GetSysColorBrush(COLOR_BTNFACE);
    }
    return CreateSolidBrush(ToColorRef(color));
}

[[noreturn]] void CannotCreateWindow() {
    const DWORD error = GetLastError();
    const std::wstring text =
        L"The program could not create its window (Windows error " + std::to_wstring(error) + L").";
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
}

void TForm::Impl::ApplyClientSize() const {
    RECT bounds{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&bounds, kFormStyle, FALSE, kFormExStyle);
    SetWindowPos(window, nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TForm::TForm(TComponent* AOwner, const TFormDescription& description)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>()) {
    RegisterFormClass();
    impl_->form = this;
    impl_->font = LoadFont(description.font, description.pixelsPerInch);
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
    SendMessageW(impl_->window, WM_SETFONT, reinterpret_cast<WPARAM>(impl_->font), FALSE);
    impl_->ApplyClientSize();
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
    // The first show honours how the program was started (maximised, minimised).
    ShowWindow(impl_->window, impl_->shown ? SW_SHOW : SW_SHOWDEFAULT);
    impl_->shown = true;
    UpdateWindow(impl_->window);
    if (GetActiveWindow() == impl_->window) {
        FocusFirstControl(impl_->window);
    }
}

} // namespace vcl
