#pragma once

// What the program asks of the X server itself, beside Qt.

#include <string>

namespace vcl {

// On X11: ends the program with one line and exit code 1 when the connection
// to the X server breaks, however Qt meets the break.
void WatchX11Connection();
// Whether Qt's connection to the X server has failed; false where there is
// none. Any thread may ask.
bool X11ConnectionFailed();
// The Xft.dpi X resource as its text, empty where it is not set or not on X11.
std::string XftDotsPerInch();
// The accessibility bus's address that the root window's AT_SPI_BUS property
// names, asked of the X display name as Qt's bridge asks it, on a connection
// of its own, and waited for as long as Qt waits for its X server; empty
// where there is none.
std::string AccessibilityBusOfDisplay(const std::string& name);

} // namespace vcl
