// Loaded into the program by inside_call: there, in the window's own thread,
// it does what the request asks (inside_request.h).
#include "inside_request.h"

namespace {

void LoadByName(ATOM name) {
    wchar_t library[MAX_PATH] = {};
    if (GlobalGetAtomNameW(name, library, MAX_PATH) > 0) {
        LoadLibraryW(library);
    }
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    InsideHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == InsideRequestMessage()) {
        if (call->wParam == kFocusForm) {
            SetFocus(call->hwnd);
        } else if (call->wParam == kLoadLibraryByName) {
            LoadByName(static_cast<ATOM>(call->lParam));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
