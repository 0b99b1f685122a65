#pragma once

// An autolaunch: session bus, found or started by dbus-launch as libdbus would
// run it, but held to a deadline: a dbus-launch that hangs would hold libdbus,
// and the window, for ever.

#include "deadline.h"

#include <optional>
#include <string>
#include <vector>

namespace vcl {

// dbus-launch and the environment it runs with, read while the program has
// one thread, so that running it later reads nothing from the environment.
struct DBusLaunch {
    std::string program;
    std::vector<std::string> environment;
};

// dbus-launch as PATH finds it, with the program's environment; nothing where
// PATH has none.
std::optional<DBusLaunch> DBusLaunchOfEnvironment();

// The address of the session bus dbus-launch names; nothing where it fails or
// has not said by the deadline, when it is killed.
std::optional<std::string> LaunchedSessionBus(const DBusLaunch& launch, Clock::time_point deadline);

} // namespace vcl
