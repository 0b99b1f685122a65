#include "platform.h"

#include "deadline.h"
#include "environment.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace vcl {

namespace {

// Qt tries the platforms QT_QPA_PLATFORM names in turn; without it, X11,
// unless the session's type says Wayland.
bool QtTriesWaylandFirst() {
    if (const char* platform = Variable("QT_QPA_PLATFORM"); IsSet(platform)) {
        return std::string_view(platform).starts_with("wayland");
    }
    const char* session = Variable("XDG_SESSION_TYPE");
    return session != nullptr && std::string_view(session) == "wayland";
}

// The compositor's name, as libwayland takes it.
std::string WaylandDisplay() {
    const char* name = Variable("WAYLAND_DISPLAY");
    return IsSet(name) ? name : "wayland-0";
}

using CompositorConnection =
    std::unique_ptr<wl_display,
                    decltype([](wl_display* display) { wl_display_disconnect(display); })>;
using SyncCallback =
    std::unique_ptr<wl_callback,
                    decltype([](wl_callback* callback) { wl_callback_destroy(callback); })>;

// Waits for the compositor to say something, or hang up, until deadline;
// false on timeout.
bool AwaitEvents(wl_display& display, Clock::time_point deadline) {
    while (true) {
        pollfd watched{wl_display_get_fd(&display), POLLIN, 0};
        const int ready = poll(&watched, 1, MillisecondsUntil(deadline));
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

// libwayland's own connect would wait without a limit on a compositor that
// takes no connection, its queue full; a connect that cannot go through at
// once is one that would wait. To WAYLAND_DISPLAY as a path, or as a name in
// XDG_RUNTIME_DIR; nothing where it fails at once, as libwayland's would.
std::optional<int> ConnectWithoutWaiting(bool& wouldWait) {
    std::string path = WaylandDisplay();
    if (const char* runtime = Variable("XDG_RUNTIME_DIR"); !path.starts_with('/')) {
        path = IsSet(runtime) ? std::string(runtime) + "/" + path : std::string();
    }
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::ranges::copy(path, std::begin(address.sun_path)); // zeroed: it ends there
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) {
        return std::nullopt;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API's own cast
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        wouldWait = errno == EAGAIN;
        close(socket);
        return std::nullopt;
    }
    return socket;
}

// Connects as Qt's plugin will and asks for a wl_display.sync, which a
// compositor answers at once; true where nothing came back by the deadline.
// Nothing else comes unasked, and a compositor that refuses, fails the request
// or hangs up has not timed out: Qt fails at once there too.
bool CompositorTimedOut(Clock::time_point deadline) {
    bool wouldWait = false;
    const std::optional<int> socket = ConnectWithoutWaiting(wouldWait);
    // The display takes the socket, and closes it where it fails.
    const CompositorConnection display(socket ? wl_display_connect_to_fd(*socket) : nullptr);
    if (!display) {
        return wouldWait;
    }
    const SyncCallback sync(wl_display_sync(display.get()));
    wl_display_flush(display.get());
    return !AwaitEvents(*display, deadline);
}

// Where no window can open: one line saying why, and exit code 1.
[[noreturn]] void EndWithoutDisplay(const std::string& reason) {
    TellUser("cannot open a display (" + reason + "); it needs a graphical desktop");
    std::_Exit(1);
}

// A socket the compositor handed over in WAYLAND_SOCKET, connected for this
// program alone: a compositor starting its client is running, and asking on
// that socket would take it from Qt or leave Qt the answers.
bool CompositorHandedOverSocket() {
    return IsSet(Variable("WAYLAND_SOCKET"));
}

// A compositor that never answers would hold the window back for ever: Qt's
// Wayland plugin waits for its first answer with no time limit. One that
// times out is left for the X display, or the program ends with a line.
void ProbeWaylandCompositor() {
    if (!QtTriesWaylandFirst() || CompositorHandedOverSocket() ||
        !CompositorTimedOut(Clock::now() + kAnswerTimeout)) {
        return;
    }
    const std::string silent = "WAYLAND_DISPLAY=" + WaylandDisplay() + " did not answer within " +
                               std::to_string(kAnswerTimeout.count() / 1000) + " s";
    const char* display = Variable("DISPLAY");
    if (!IsSet(display)) {
        EndWithoutDisplay(silent + ", DISPLAY is not set");
    }
    TellUser("the Wayland compositor " + silent + "; using the X display DISPLAY=" + display +
             " instead");
    SetVariable("QT_QPA_PLATFORM", "xcb");
}

bool HasWaylandPlugin() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

// Why no window can open, in words a user can act on.
std::string NoDisplayReason() {
    const char* display = Variable("DISPLAY");
    if (display != nullptr) {
        return std::string("DISPLAY=") + display;
    }
    const char* wayland = Variable("WAYLAND_DISPLAY");
    if (wayland == nullptr) {
        return "DISPLAY is not set";
    }
    const char* missingPlugin = HasWaylandPlugin() ? ","
                                                   : " needs Qt's Wayland platform plugin, package "
                                                     "qt6-wayland, which is not installed;";
    return std::string("WAYLAND_DISPLAY=") + wayland + missingPlugin + " DISPLAY is not set";
}

// A platform that is no display's: its name is all the user needs.
bool IsNamedOtherPlatform(const char* platform) {
    if (!IsSet(platform)) {
        return false;
    }
    const std::string_view first =
        std::string_view(platform).substr(0, std::strcspn(platform, ";"));
    return first != "xcb" && !first.starts_with("wayland");
}

} // namespace

void EndForFailedPlatform() {
    if (const char* platform = Variable("QT_QPA_PLATFORM"); IsNamedOtherPlatform(platform)) {
        TellUser(std::string("cannot start the window system platform that QT_QPA_PLATFORM=") +
                 platform + " names; unset it to use the desktop's");
        std::_Exit(1);
    }
    EndWithoutDisplay(NoDisplayReason());
}

// libwayland writes them to stderr itself, past the handler: an absent runtime
// folder, met as Qt's Wayland plugin connects, would be a line of its own.
void PassWaylandComplaintsToQt() {
    wl_log_set_handler_client([](const char* format, va_list arguments) {
        std::array<char, 1024> text{};
        static_cast<void>(std::vsnprintf(text.data(), text.size(), format, arguments));
        qWarning("%s", QByteArray(text.data()).trimmed().constData());
    });
}

void LoadX11PlatformLibrary() {
    if (QtOpensX11()) {
        // By the name the plugin asks for it; where it cannot be had here, the
        // plugin meets that itself. Qt keeps it loaded to the end anyway.
        static_cast<void>(dlopen("libQt6XcbQpa.so.6", RTLD_NOW));
    }
}

bool QtOpensX11() {
    if (const char* platform = Variable("QT_QPA_PLATFORM"); IsSet(platform)) {
        return std::string_view(platform).starts_with("xcb");
    }
    return !QtTriesWaylandFirst() && IsSet(Variable("DISPLAY"));
}

// Qt 6.4 tries X11 alone unless the session's type says Wayland; with a
// compositor and no X server the window can only open through Wayland.
void ChoosePlatform() {
    if (Variable("QT_QPA_PLATFORM") == nullptr && Variable("DISPLAY") == nullptr &&
        (Variable("WAYLAND_DISPLAY") != nullptr || CompositorHandedOverSocket())) {
        SetVariable("QT_QPA_PLATFORM", "wayland");
    }
    ProbeWaylandCompositor();
}

} // namespace vcl
