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
//   DBUS_SESSION_BUS_ADDRESS, AT_SPI_BUS_ADDRESS, QT_NO_XDG_DESKTOP_PORTAL,
//   QT_LINUX_ACCESSIBILITY_ALWAYS_ON)
//   on that thread before Qt starts;
// - ignores SIGPIPE for the whole process;
// - installs the one handler of Qt's messages (qt_messages.h), and
//   libwayland's log handler,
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
//   deadline, and reaped before the door returns;
// - loads Qt's X11 platform library meanwhile, on the main thread, where Qt will
//   open X11;
// - loads fontconfig's configuration meanwhile and while Qt starts, on a
//   thread of its own, started after the fork and joined before any variable
//   changes, Qt's included, and before the door returns.

#include <QApplication>

#include <chrono>
#include <memory>
#include <span>
#include <string>

namespace vcl {

// How long the desktop's servers may take to answer, the buses all told,
// before they count as absent.
inline constexpr std::chrono::milliseconds kAnswerTimeout{1000};

// What is true when one of Qt's messages arrives; a notice counts only where
// every circumstance it names holds.
struct MessageCircumstances {
    bool qtStarting = false;          // while QApplication is being made
    bool fatal = false;               // a fatal message
    bool x11ConnectionFailed = false; // once the X connection failed, told in a line of its own
};

// One of Qt's notices, as the program meets it.
struct QtNotice {
    const char* category = nullptr; // nullptr for any
    const char* pattern = nullptr;  // the whole text, as a regular expression
    MessageCircumstances when;
    // nullptr: the message is dropped. Else it is dropped and this runs: at
    // once while Qt starts (a fatal message ends the program there), later
    // on the main thread once it has.
    void (*answer)() = nullptr;
};

// Qt, started on what the desktop offers.
struct QtOnDesktop {
    std::unique_ptr<QApplication> application;
    // The primary screen's, as the scale can use them: a dpi no screen has
    // was told and counts as 96.
    double dotsPerInch = 96.0;
};

// argc and argv outlive the application, as QApplication requires; the
// toolkit's own notices of Qt's, after the desktop's, outlive the program.
QtOnDesktop StartQtOnDesktop(int& argc, char** argv, std::span<const QtNotice> toolkitNotices);

// One line on stderr, after the program's name.
void TellUser(const std::string& sentence);

} // namespace vcl
