/* The bare floor for the Windows program's start-up: an empty window of the
   Duel window's client size, titled "Bare", with the program's icon and manifest.
   Plain C built with the compiler's defaults, as the text floor is. */

#include <windows.h>

static LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    WNDCLASSW bareClass = {0};
    RECT bounds = {0, 0, 256, 128};
    HWND window;
    MSG message;
    (void)previous;
    (void)commandLine;
    bareClass.lpfnWndProc = BareProc;
    bareClass.hInstance = instance;
    bareClass.hIcon = LoadIconW(instance, L"MAINICON");
    bareClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    bareClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    bareClass.lpszClassName = L"Bare";
    RegisterClassW(&bareClass);
    AdjustWindowRect(&bounds, WS_OVERLAPPEDWINDOW, FALSE);
    window = CreateWindowW(L"Bare", L"Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           bounds.right - bounds.left, bounds.bottom - bounds.top, NULL, NULL,
                           instance, NULL);
    ShowWindow(window, show);
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
