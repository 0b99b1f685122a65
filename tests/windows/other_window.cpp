// Another program's window, for a test to make active in the Duel window's
// place: titled "Other", away from the screen's corner where Duel opens.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

LRESULT CALLBACK OtherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main() {
    WNDCLASSW otherClass{};
    otherClass.lpfnWndProc = OtherProc;
    otherClass.hInstance = GetModuleHandleW(nullptr);
    otherClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    otherClass.lpszClassName = L"Other";
    RegisterClassW(&otherClass);
    HWND window = CreateWindowW(L"Other", L"Other", WS_OVERLAPPEDWINDOW, 600, 400, 200, 100,
                                nullptr, nullptr, otherClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
