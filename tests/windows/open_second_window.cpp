// Opens a second window of the program's own process, titled "Plain": a hook
// in the Duel window's thread opens it there. Returns once it is open.
//
// usage: open_second_window
#include "hook_request.h"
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
    if (!SendThroughHook(
            "open_second_window", window,
            {L"second_window_hook.dll", "SecondWindowHook", SecondWindowRequest(), 0, 0, 5000})) {
        return 1;
    }
    if (FindWindowW(L"Plain", L"Plain") == nullptr) {
        return Fail("no second window opened");
    }
    return 0;
}
