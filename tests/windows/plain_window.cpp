// A window that loads no library of its own, titled "Plain": what Wine loads
// beside every program, whatever the program asks for.

#include <windows.h>

namespace {

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSW plainClass{};
    plainClass.lpfnWndProc = PlainProc;
    plainClass.hInstance = instance;
    plainClass.lpszClassName = L"Plain";
    RegisterClassW(&plainClass);
    HWND window = CreateWindowW(L"Plain", L"Plain", WS_OVERLAPPEDWINDOW, 600, 400, 200, 100,
                                nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
