#pragma once

// What the program asks of the X server itself, beside Qt.

#include <functional>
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
// Opens a connection of its own to the X display name, reading the
// environment for its authority; the function returned asks it, on any one
// thread, for the accessibility bus's address that the root window's
// AT_SPI_BUS property names, as Qt's bridge reads it: empty where none.
std::function<std::string()> AccessibilityBusOfDisplay(const std::string& name);

} // namespace vcl
