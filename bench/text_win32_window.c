/* The text floor for the Windows program's start-up: a window of the Duel
   window's client size, titled "Text", with one label painted in 8-point
   Tahoma and one button, and the program's icon and manifest. Plain C built with the
   compiler's defaults, so it carries none of the program's own costs. */

#include <windows.h>

static HFONT font;

static void PaintLabel(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 8, 40, L"o", 1);
    SelectObject(dc, previous);
    EndPaint(window, &paint);
}

static LRESULT CALLBACK TextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintLabel(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    WNDCLASSW textClass = {0};
    RECT bounds = {0, 0, 256, 128};
    HDC screen = GetDC(NULL);
    HWND window;
    HWND button;
    MSG message;
    (void)previous;
    (void)commandLine;
    font = CreateFontW(-MulDiv(11, GetDeviceCaps(screen, LOGPIXELSY), 96), 0, 0, 0, FW_NORMAL, FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    ReleaseDC(NULL, screen);
    textClass.lpfnWndProc = TextProc;
    textClass.hInstance = instance;
    textClass.hIcon = LoadIconW(instance, L"MAINICON");
    textClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    textClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    textClass.lpszClassName = L"Text";
    RegisterClassW(&textClass);
    AdjustWindowRect(&bounds, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE);
    window = CreateWindowW(L"Text", L"Text", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                           CW_USEDEFAULT, bounds.right - bounds.left, bounds.bottom - bounds.top,
                           NULL, NULL, instance, NULL);
    button = CreateWindowW(L"BUTTON", L"Generuj duel",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 2, 112, 252, 16,
                           window, NULL, instance, NULL);
    SendMessageW(button, WM_SETFONT, (WPARAM)font, FALSE);
    ShowWindow(window, show);
    SetFocus(button);
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DeleteObject(font);
    return 0;
}
