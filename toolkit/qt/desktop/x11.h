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
// The accessibility bus's address that the X root window's AT_SPI_BUS
// property names, as Qt's bridge reads it; empty where there is none. Opens
// a connection of its own, so any thread may ask before Qt starts.
std::string AccessibilityBusOfDisplay(const std::string& name);

} // namespace vcl
