// Tells the program's window that it now stands on a monitor of another dpi,
// as Windows does when the window is moved there; the window has answered
// when the call returns.
//
// usage: send_dpi_change NEW_DPI OLD_DPI LEFT TOP
#include "dpi_change_request.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int Fail(const char* what) {
    std::fprintf(stderr, "send_dpi_change: %s (error %lu)\n", what, GetLastError());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: send_dpi_change NEW_DPI OLD_DPI LEFT TOP\n", stderr);
        return 2;
    }
    const int newDpi = std::atoi(argv[1]);
    const int oldDpi = std::atoi(argv[2]);
    HWND window = FindWindowW(L"TDuelForm", L"Duel");
    if (window == nullptr) {
        return Fail("no window titled Duel");
    }
    HMODULE hook = LoadLibraryW(L"dpi_hook.dll");
    const auto procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(hook, "DpiChangeHook")));
    if (procedure == nullptr) {
        return Fail("no DpiChangeHook in dpi_hook.dll");
    }
    HHOOK installed = SetWindowsHookExW(WH_CALLWNDPROC, procedure, hook,
                                        GetWindowThreadProcessId(window, nullptr));
    if (installed == nullptr) {
        return Fail("cannot hook the window's thread");
    }
    RECT before{};
    GetWindowRect(window, &before);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, DpiChangeRequest(), MAKEWPARAM(newDpi, oldDpi),
                        MAKELPARAM(std::atoi(argv[3]), std::atoi(argv[4])), SMTO_ABORTIFHUNG, 5000,
                        &answer);
    RECT after{};
    GetWindowRect(window, &after);
    UnhookWindowsHookEx(installed);
    if (SameRect(after, before)) {
        return Fail("the window did not change");
    }
    std::printf("window %ld,%ld %ld x %ld\n", after.left, after.top, after.right - after.left,
                after.bottom - after.top);
    return 0;
}
