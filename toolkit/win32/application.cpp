#include "backend.h"
#include "dpi.h"
#include "late_bound.h"

#include <commctrl.h>

namespace vcl {

namespace {

bool IsButton(HWND window) {
    const auto* control =
        reinterpret_cast<const ChildControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return control != nullptr && control->kind == ChildControl::Kind::Button &&
           GetParent(window) != nullptr;
}

// The first key pressed in a window shows its focus cues, which the window
// opened without (TForm::Show); the window and all its children are told.
void ShowCuesOnKey(const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) {
        return;
    }
    HWND top = GetAncestor(message.hwnd, GA_ROOT);
    if (top != nullptr && (SendMessageW(top, WM_QUERYUISTATE, 0, 0) & kHiddenCues) != 0) {
        SendMessageW(top, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, kHiddenCues), 0);
    }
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

void TApplication::Impl::Start() {
    // Before anything else loads a library: a DLL put beside the program
    // under a system library's name must never be the one that runs.
    SearchSystemFolderOnly();
    // The manifest asks for the dpi of each monitor; where the system reads
    // neither of its settings, the screen's dpi is the next best.
    dpi::DeclareAware();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

// Every form here is an unowned top-level window with WS_EX_APPWINDOW, so the
// main form carries the taskbar entry already.
void TApplication::SetMainFormOnTaskBar(bool) {}

int TApplication::Impl::RunMessageLoop() {
    MSG message{};
    BOOL got = FALSE;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        ShowCuesOnKey(message);
        if (ClickOnEnter(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

void TApplication::Impl::Stop() {}

// The user's language for the program's words, as a tag such as "pl-PL".
std::string UserLocale() {
    std::wstring name(LOCALE_NAME_MAX_LENGTH, L'\0');
    const int length = LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT),
                                        name.data(), LOCALE_NAME_MAX_LENGTH, 0);
    name.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return ToUtf8(name);
}

} // namespace vcl
