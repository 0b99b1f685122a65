#pragma once

// What Qt does as it starts that the desktop's probe relies on, each place
// naming the versions it was read in, so that a new release is checked here
// and an old one dropped here.

#include "desktop.h"

#include <span>
#include <string>

namespace vcl {

// Qt's notices while it starts, and of its X connection, that the program
// drops or answers itself.
std::span<const QtNotice> DesktopNotices();

// Where Qt's AT-SPI bridge looks for the accessibility bus, as the
// environment tells it (read in 6.4, 6.8, 6.11).
struct QtAccessibilityBusSearch {
    // AT_SPI_BUS_ADDRESS: where set, the bridge asks no other.
    std::string address;
    // Else the launcher, org.a11y.Bus on the session bus, and on xcb, with a
    // display named, also the X root window's AT_SPI_BUS property.
    bool asksX11RootWindow = false;
    // QT_LINUX_ACCESSIBILITY_ALWAYS_ON: the bridge asks the launcher where its
    // bus is whether or not anyone wants accessibility.
    bool alwaysOn = false;
    // Whether the bridge, left to itself, would stay off for good where the
    // launcher runs and no one wants accessibility yet: it reads the
    // launcher's flags once and misses a screen reader started later.
    bool deafToLaterScreenReaders = false;
};
QtAccessibilityBusSearch WhereQtSeeksAccessibilityBus();

// How many answers of the session bus Qt's own connection waits for on the
// main thread before the window shows: a bus answering each call 0.1 s and
// 0.48 s late held Qt 6.4's window about three answers past the probe's end.
inline constexpr int kQtSessionBusAnswersBeforeWindow = 3;

// Whether Qt takes a launcher's startup token out of the environment while
// QApplication is made: the xcb platform's connection unsets DESKTOP_STARTUP_ID
// (seen in 6.4). Wayland's XDG_ACTIVATION_TOKEN is unset only later, as a
// window is activated (6.4) or a link opened (6.8).
bool QtClearsStartupToken();

} // namespace vcl
