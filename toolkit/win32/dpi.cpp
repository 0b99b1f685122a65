#include "dpi.h"
#include "late_bound.h"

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

UINT ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dotsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dotsPerInch);
}

// The system's dpi, which GetSystemMetrics and AdjustWindowRectEx follow.
UINT SystemDpi() {
    static const UINT dotsPerInch = ScreenDpi();
    return dotsPerInch;
}

} // namespace

void DeclareAware() {
    static const auto isAware =
        LateBound<IsProcessDpiAwareCall>(L"user32.dll", "IsProcessDPIAware");
    static const auto setAware =
        LateBound<SetProcessDpiAwareCall>(L"user32.dll", "SetProcessDPIAware");
    if (isAware != nullptr && setAware != nullptr && !isAware()) {
        setAware();
    }
}

UINT OfWindow(HWND window) {
    static const auto forWindow = LateBound<GetDpiForWindowCall>(L"user32.dll", "GetDpiForWindow");
    static const auto forMonitor =
        LateBound<GetDpiForMonitorCall>(L"shcore.dll", "GetDpiForMonitor");
    if (forWindow != nullptr) {
        return forWindow(window);
    }
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (forMonitor != nullptr &&
        SUCCEEDED(forMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi,
                             &dpiX, &dpiY))) {
        return dpiY;
    }
    return SystemDpi();
}

int SystemMetric(int index, UINT dpi) {
    static const auto forDpi =
        LateBound<GetSystemMetricsForDpiCall>(L"user32.dll", "GetSystemMetricsForDpi");
    if (forDpi != nullptr) {
        return forDpi(index, dpi);
    }
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

SIZE WindowSize(SIZE clientSize, DWORD style, DWORD exStyle, UINT dpi) {
    static const auto forDpi =
        LateBound<AdjustWindowRectExForDpiCall>(L"user32.dll", "AdjustWindowRectExForDpi");
    RECT bounds{0, 0, clientSize.cx, clientSize.cy};
    if (forDpi != nullptr) {
        forDpi(&bounds, style, FALSE, exStyle, dpi);
    } else {
        AdjustWindowRectEx(&bounds, style, FALSE, exStyle);
    }
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

} // namespace vcl::dpi
