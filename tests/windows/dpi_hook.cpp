// Loaded into the program by send_dpi_change: there, inside the window's own
// thread, it turns the request that tool sends into WM_DPICHANGED with a
// suggested rectangle, as Windows sends it when a window crosses onto a
// monitor of another dpi. Sent from another process the rectangle would not
// arrive, since it is a pointer.
#include "dpi_change_request.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK
    DpiChangeHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == DpiChangeRequest()) {
        const UINT newDpi = LOWORD(call->wParam);
        const UINT oldDpi = HIWORD(call->wParam);
        RECT bounds{};
        GetWindowRect(call->hwnd, &bounds);
        // Windows suggests the window grown with the dpi, at the new monitor's place.
        const LONG left = static_cast<SHORT>(LOWORD(call->lParam));
        const LONG top = static_cast<SHORT>(HIWORD(call->lParam));
        const RECT suggested{left, top, left + MulDiv(bounds.right - bounds.left, newDpi, oldDpi),
                             top + MulDiv(bounds.bottom - bounds.top, newDpi, oldDpi)};
        SendMessageW(call->hwnd, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi),
                     reinterpret_cast<LPARAM>(&suggested));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
