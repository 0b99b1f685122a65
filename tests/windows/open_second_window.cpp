// Opens a second window of the program's own process, titled "Plain": a hook
// in the Duel window's thread opens it there. Returns once it is open.
//
// usage: open_second_window
#include "second_window_request.h"

#include <cstdio>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "open_second_window: %s (error %lu)\n", what, GetLastError());
    return 1;
}

} // namespace

int main() {
    HWND window = FindWindowW(L"TDuelForm", L"Duel");
    if (window == nullptr) {
        return Fail("no window titled Duel");
    }
    HMODULE hook = LoadLibraryW(L"second_window_hook.dll");
    const auto procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(hook, "SecondWindowHook")));
    if (procedure == nullptr) {
        return Fail("no SecondWindowHook in second_window_hook.dll");
    }
    HHOOK installed = SetWindowsHookExW(WH_CALLWNDPROC, procedure, hook,
                                        GetWindowThreadProcessId(window, nullptr));
    if (installed == nullptr) {
        return Fail("cannot hook the window's thread");
    }
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, SecondWindowRequest(), 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    UnhookWindowsHookEx(installed);
    if (FindWindowW(L"Plain", L"Plain") == nullptr) {
        return Fail("no second window opened");
    }
    return 0;
}
