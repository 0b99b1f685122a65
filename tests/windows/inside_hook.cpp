// Loaded into the program by inside_call: there, in the window's own thread,
// it does what the request's verb asks (inside_request.h).
#include "hostile_client.h"
#include "inside_request.h"

#include <cwchar>
#include <iterator>
#include <string>

namespace {

// The request's argument, the name of its global atom; empty for none.
std::wstring ArgumentOf(LPARAM atom) {
    wchar_t text[256] = {};
    const UINT length =
        atom == 0 ? 0 : GlobalGetAtomNameW(static_cast<ATOM>(atom), text, std::size(text));
    return {text, length};
}

// Away from the screen's corner where Duel opens, as a program opens a window
// of its own. The window needs nothing of this library once open: the
// system's own procedure runs it, and closing it destroys it.
void OpenWindow() {
    HINSTANCE program = GetModuleHandleW(nullptr);
    WNDCLASSW plainClass{};
    plainClass.lpfnWndProc = DefWindowProcW;
    plainClass.hInstance = program;
    plainClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    plainClass.lpszClassName = L"Plain";
    RegisterClassW(&plainClass);
    HWND window = CreateWindowW(L"Plain", L"Plain", WS_OVERLAPPEDWINDOW, 600, 400, 200, 100,
                                nullptr, nullptr, program, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
}

// As Windows sends it when a window crosses onto a monitor of another dpi.
// Sent from another process the rectangle would not arrive, since it is a
// pointer.
void ChangeDpi(HWND window, const std::wstring& argument) {
    UINT newDpi = 0;
    UINT oldDpi = 0;
    LONG left = 0;
    LONG top = 0;
    if (std::swscanf(argument.c_str(), L"%u %u %ld %ld", &newDpi, &oldDpi, &left, &top) != 4 ||
        oldDpi == 0) {
        return;
    }
    RECT bounds{};
    GetWindowRect(window, &bounds);
    // Windows suggests the window grown with the dpi, at the new monitor's place.
    const RECT suggested{left, top, left + MulDiv(bounds.right - bounds.left, newDpi, oldDpi),
                         top + MulDiv(bounds.bottom - bounds.top, newDpi, oldDpi)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi),
                 reinterpret_cast<LPARAM>(&suggested));
}

void Carry(const CWPSTRUCT& call) {
    const std::wstring argument = ArgumentOf(call.lParam);
    switch (call.wParam) {
    case kOpenWindow:
        OpenWindow();
        break;
    case kChangeDpi:
        ChangeDpi(call.hwnd, argument);
        break;
    case kFocusForm:
        SetFocus(call.hwnd);
        break;
    case kLoadLibraryByName:
        if (!argument.empty()) {
            LoadLibraryW(argument.c_str());
        }
        break;
    case kExamineAccessible:
        if (!argument.empty()) {
            ExamineAsHostileClient(call.hwnd, argument.c_str());
        }
        break;
    default:
        break;
    }
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    InsideHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == InsideRequestMessage()) {
        Carry(*call);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
