// The text floor for the Windows program's start-up: a window of the Duel
// window's client size, titled "Text", with one label and one button in the
// board's font (Tahoma, 8 points at the screen's dpi) and the program's
// manifest, so it pays for fonts and common controls as the program does.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>

namespace {

LRESULT CALLBACK TextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HFONT BoardFont() {
    HDC screen = GetDC(nullptr);
    const int pixels = MulDiv(11, GetDeviceCaps(screen, LOGPIXELSY), 96);
    ReleaseDC(nullptr, screen);
    return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

HWND Child(const wchar_t* kind, const wchar_t* text, DWORD style, RECT place, HWND parent,
           HFONT font) {
    HWND child =
        CreateWindowW(kind, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top, place.right,
                      place.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

} // namespace

int main() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW textClass{};
    textClass.lpfnWndProc = TextProc;
    textClass.hInstance = GetModuleHandleW(nullptr);
    textClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    textClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    textClass.lpszClassName = L"Text";
    RegisterClassW(&textClass);
    RECT bounds{0, 0, 256, 128};
    AdjustWindowRect(&bounds, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE);
    HWND window =
        CreateWindowW(L"Text", L"Text", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                      CW_USEDEFAULT, bounds.right - bounds.left, bounds.bottom - bounds.top,
                      nullptr, nullptr, textClass.hInstance, nullptr);
    const HFONT font = BoardFont();
    Child(L"STATIC", L"o", SS_LEFT, {8, 40, 8, 16}, window, font);
    HWND button = Child(L"BUTTON", L"Generuj duel", BS_DEFPUSHBUTTON | WS_TABSTOP,
                        {2, 112, 252, 16}, window, font);
    ShowWindow(window, SW_SHOWDEFAULT);
    SetFocus(button);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DeleteObject(font);
    return 0;
}
