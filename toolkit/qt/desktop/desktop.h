#pragma once

// What the desktop may get wrong, met before Qt starts: the display and the
// platform Qt opens it with, the session and accessibility buses, the dots
// per inch, and Qt's own notices. The compositor, then the buses all told, are
// each probed within kAnswerTimeout through the library Qt would use; what
// does not answer is left out and told in one line on stderr, so that the
// window opens, or the program ends with a line saying why, instead of
// hanging or aborting.
//
// The door is StartQtOnDesktop, called once on the main thread before any Qt
// object exists. Besides making the QApplication, it:
// - sets the variables Qt reads (QT_QPA_PLATFORM, QT_FONT_DPI,
//   DBUS_SESSION_BUS_ADDRESS, AT_SPI_BUS_ADDRESS, QT_NO_XDG_DESKTOP_PORTAL)
//   on that thread before Qt starts;
// - ignores SIGPIPE for the whole process;
// - installs the one handler of Qt's messages, and libwayland's log handler,
//   which passes libwayland's complaints to it;
// - on X11, installs Xlib's I/O error handler and a native event filter: a
//   broken X connection ends the program with one line and _Exit(1), a
//   window destroyed by another client ends Qt's loop with 0;
// - ends the program with one line and _Exit(1) where no platform can start
//   (no display, a compositor that does not answer and no X server, a
//   platform Qt does not have);
// - sets Qt::AA_Use96Dpi where the screen's dpi is one no screen has;
// - forks a child that asks the buses, killed with its process group (a
//   dbus-launch it started included) where it has not answered by the
//   deadline, and reaped before Qt starts; meanwhile loads fontconfig's
//   configuration. It starts no thread.

#include "deadline.h"

#include <QApplication>

#include <memory>

namespace vcl {

// Qt, started on what the desktop offers.
struct QtOnDesktop {
    std::unique_ptr<QApplication> application;
    // The primary screen's, as the scale can use them: a dpi no screen has
    // was told and counts as 96.
    double dotsPerInch = 96.0;
};

// argc and argv outlive the application, as QApplication requires.
QtOnDesktop StartQtOnDesktop(int& argc, char** argv);

} // namespace vcl
