// Tells the program's window that it now stands on a monitor of another dpi,
// as Windows does when the window is moved there; the window has answered
// when the call returns.
//
// usage: send_dpi_change NEW_DPI OLD_DPI LEFT TOP
#include "dpi_change_request.h"
#include "hook_request.h"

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
    RECT before{};
    GetWindowRect(window, &before);
    if (!SendThroughHook("send_dpi_change", window,
                         {L"dpi_hook.dll", "DpiChangeHook", DpiChangeRequest(),
                          MAKEWPARAM(newDpi, oldDpi),
                          MAKELPARAM(std::atoi(argv[3]), std::atoi(argv[4])), 5000})) {
        return 1;
    }
    RECT after{};
    GetWindowRect(window, &after);
    if (SameRect(after, before)) {
        return Fail("the window did not change");
    }
    std::printf("window %ld,%ld %ld x %ld\n", after.left, after.top, after.right - after.left,
                after.bottom - after.top);
    return 0;
}
