#include "win32_backend.h"

#include <commctrl.h>

namespace vcl {

namespace {

bool IsButton(HWND window) {
    const auto* control =
        reinterpret_cast<const ChildControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return control != nullptr && control->kind == ChildControl::Kind::Button &&
           GetParent(window) != nullptr;
}

// Enter clicks the focused button, as Space already does.
bool ClickOnEnter(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN || !IsButton(message.hwnd)) {
        return false;
    }
    SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    return true;
}

} // namespace

struct TApplication::Impl {};

TApplication::TApplication()
    : TComponent(nullptr)
    , impl_(std::make_unique<Impl>()) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    // Sizes and places stay plain pixels; the font alone follows the screen's DPI.
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

// Every form here is an unowned top-level window with WS_EX_APPWINDOW, so the
// main form carries the taskbar entry already.
void TApplication::SetMainFormOnTaskBar(bool) {}

void TApplication::Run() {
    mainForm_->Show();
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (ClickOnEnter(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    Finalize();
}

void TApplication::Finalize() {
    DestroyComponents();
    mainForm_ = nullptr;
}

} // namespace vcl
