#pragma once

// The Qt backend's start-up steps that look at the desktop before Qt does, so
// that a broken setting or a server that never answers costs a line on stderr
// rather than a window that never opens.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace vcl {

// The environment is changed only before Qt starts any thread, and the bus
// probe's thread never reads it (buses.cpp), so reading it is safe at any time.
const char* Variable(const char* name);
// Whether a variable's value says anything: set, and not empty.
inline bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}
// Only before Qt starts.
void SetVariable(const char* name, const char* value);

// One line on stderr, after the program's name.
void TellUser(const std::string& sentence);

// How long the desktop's servers may take to answer, the buses all told,
// before they count as absent.
inline constexpr std::chrono::milliseconds kAnswerTimeout{1000};

// Where no window can open: one line saying why, and exit code 1.
[[noreturn]] void EndWithoutDisplay(const std::string& reason);

// What a server listening on a UNIX socket made of its first words.
enum class SocketAnswer { Answered, Silent, Unreachable };

// Connects to the socket at path ('@' first for the abstract namespace), says
// greeting and waits up to kAnswerTimeout for a first byte back. A server that
// refuses or hangs up at once is Unreachable: its client library fails fast.
SocketAnswer AskSocket(const std::string& path, std::string_view greeting);

// Points Qt at a session bus that answers, or at none, and at an
// accessibility bus that answers, or at none, all within kAnswerTimeout.
void ChooseBuses();

// Points Qt at a window system platform that can answer, or ends the program.
void ChoosePlatform();
// Whether Qt will start on its X11 platform, once the platform is chosen.
bool QtOpensX11();
// Where Qt could not start its platform: one line naming the platform, or the
// display it could not open, in words a user can act on; exit code 1.
[[noreturn]] void EndForFailedPlatform();

// QT_FONT_DPI, which Qt puts before every other dpi setting, is replaced by
// 96 where no screen has the dpi it names.
void CheckFontDpiSetting();
// The primary screen's dots per inch as the scale can use them; a dpi no
// screen has is told once and counts as 96, for Qt's own style too.
double UsableScreenDotsPerInch();

// On X11: ends the program with one line and exit code 1 when the connection
// to the X server breaks, however Qt meets the break.
void WatchX11Connection();
// Whether Qt's connection to the X server has failed; false where there is none.
bool X11ConnectionFailed();
// The Xft.dpi X resource as its text, empty where it is not set or not on X11.
std::string XftDotsPerInch();
// Opens a connection of its own to the X display name, reading the
// environment for its authority; the function returned asks it, on any one
// thread, for the accessibility bus's address that the root window's
// AT_SPI_BUS property names, as Qt's bridge reads it: empty where none.
std::function<std::string()> AccessibilityBusOfDisplay(const std::string& name);

} // namespace vcl
