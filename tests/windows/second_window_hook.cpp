// Loaded into the program by open_second_window: there, in the window's own
// thread, it opens a second top-level window titled "Plain", away from the
// screen's corner where Duel opens, as a program opens a window of its own.
// The window needs nothing of this library once open: the system's own
// procedure runs it, and closing it destroys it.
#include "second_window_request.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK
    SecondWindowHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == SecondWindowRequest()) {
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
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
