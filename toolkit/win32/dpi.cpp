/*
 * Answers dpi questions with the newest system call found at run time, falling back step by step
 * to older ones. OfWindow tries the window, then its monitor, then the system's dpi, and each
 * reading passes through Usable. Lookups are kept in statics, so each happens once. DeclareAware
 * has to come first, because SystemDpi keeps its first reading for good and an unaware process is
 * told 96.
 */
#include "dpi.h"
#include "late_bound.h"
#include "scale.h"

#include <string>

namespace vcl::dpi {

namespace {

// MONITOR_DPI_TYPE's MDT_EFFECTIVE_DPI: the dpi the user chose for the monitor.
constexpr int kEffectiveDpi = 0;

using IsProcessDpiAwareCall = BOOL(WINAPI*)();
using SetProcessDpiAwareCall = BOOL(WINAPI*)();
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// One line on stderr, where the program was given one (a GUI program
// started from a desktop has none).
void SayNotAScreens(UINT dotsPerInch) {
    const std::string line =
        "duel: " + NoScreensDotsPerInch("Windows' dpi " + std::to_string(dotsPerInch)) + "\n";
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (errors != nullptr && errors != INVALID_HANDLE_VALUE) {
        WriteFile(errors, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

UINT ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dotsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return Usable(static_cast<UINT>(dotsPerInch));
}

// The system's dpi, which GetSystemMetrics and AdjustWindowRectEx follow.
UINT SystemDpi() {
    static const UINT dotsPerInch = ScreenDpi();
    return dotsPerInch;
}

} // namespace

// 120 comes back as it is; 0 or 1 is below the lowest dpi of 48, so it is reported and becomes 96.
UINT Usable(UINT dotsPerInch) {
    if (IsScreenDotsPerInch(dotsPerInch)) {
        return dotsPerInch;
    }
    SayNotAScreens(dotsPerInch);
    return static_cast<UINT>(kDesignDotsPerInch);
}

void DeclareAware() {
    static const auto isAware =
        LateBound<IsProcessDpiAwareCall>(L"user32.dll", "IsProcessDPIAware");
    static const auto setAware =
        LateBound<SetProcessDpiAwareCall>(L"user32.dll", "SetProcessDPIAware");
    // Awareness already set, by the manifest for one, is left alone.
    if (isAware != nullptr && setAware != nullptr && !isAware()) {
        setAware();
    }
}

namespace {

// Windows 8.1's way, where the window's own (Windows 10 1607 on) is missing;
// its library is loaded only then.
UINT OfMonitor(HWND window) {
    static const auto forMonitor =
        LateBound<GetDpiForMonitorCall>(L"shcore.dll", "GetDpiForMonitor");
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (forMonitor != nullptr &&
        SUCCEEDED(forMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi,
                             &dpiX, &dpiY))) {
        return Usable(dpiY);
    }
    return SystemDpi();
}

} // namespace

UINT OfWindow(HWND window) {
    static const auto forWindow = LateBound<GetDpiForWindowCall>(L"user32.dll", "GetDpiForWindow");
    return forWindow != nullptr ? Usable(forWindow(window)) : OfMonitor(window);
}

int SystemMetric(int index, UINT dpi) {
    static const auto forDpi =
        LateBound<GetSystemMetricsForDpiCall>(L"user32.dll", "GetSystemMetricsForDpi");
    if (forDpi != nullptr) {
        return forDpi(index, dpi);
    }
    // Scales the system-wide metric, rounding to nearest: 16 pixels at a system dpi of 96 become
    // 16 * 144 / 96 = 24 at 144.
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

SIZE WindowSize(SIZE clientSize, DWORD style, DWORD exStyle, UINT dpi) {
    static const auto forDpi =
        LateBound<AdjustWindowRectExForDpiCall>(L"user32.dll", "AdjustWindowRectExForDpi");
    // The call pushes the edges outward from 0,0, so left and top turn negative: a frame of 8 at
    // the sides and bottom and 31 on top makes 400 x 300 into -8, -31, 408, 308, thus 416 x 339.
    RECT bounds{0, 0, clientSize.cx, clientSize.cy};
    if (forDpi != nullptr) {
        forDpi(&bounds, style, FALSE, exStyle, dpi);
    } else {
        // Frames as at the system's dpi, whatever dpi was asked for.
        AdjustWindowRectEx(&bounds, style, FALSE, exStyle);
    }
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

} // namespace vcl::dpi
