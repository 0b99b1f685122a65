#pragma once

// The screen's dots per inch where a window stands, and what follows from them,
// through the newest calls the system has. Every call is looked up when the
// program runs: the program still starts on systems that lack them.

#include <windows.h>

namespace vcl::dpi {

// WM_GETDPISCALEDSIZE (Windows 10 1703 on): the size a window will take at a
// new dpi, asked for before WM_DPICHANGED.
inline constexpr UINT kGetScaledSizeMessage = 0x02E4;

// dotsPerInch where a screen can have it; else 96, with one line on stderr
// saying so.
UINT Usable(UINT dotsPerInch);
// Makes the process aware of the screen's dpi where its manifest did not.
void DeclareAware();
// The dpi of the monitor the window stands on; the screen's where the system
// knows no monitor's own; 96 where what it reads is no screen's (Usable).
UINT OfWindow(HWND window);
// GetSystemMetrics(index) as it is at dpi.
int SystemMetric(int index, UINT dpi);
// The size of a window with that style around a client area of clientSize.
SIZE WindowSize(SIZE clientSize, DWORD style, DWORD exStyle, UINT dpi);

} // namespace vcl::dpi
