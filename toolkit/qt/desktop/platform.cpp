#include "start_up.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Where libwayland looks for the compositor.
std::optional<std::string> WaylandSocket() {
    std::string display = WaylandDisplay();
    if (display.front() == '/') {
        return display;
    }
    const char* runtime = Variable("XDG_RUNTIME_DIR");
    if (!IsSet(runtime)) {
        return std::nullopt;
    }
    return std::string(runtime) + "/" + display;
}

// wl_display.sync, asking for callback object 2, which a compositor answers
// at once: the object, the message's size and opcode, the new object.
std::string SyncRequest() {
    constexpr std::array<std::uint32_t, 3> words{1, 12U << 16U, 2};
    std::string request(sizeof words, '\0');
    std::memcpy(request.data(), words.data(), sizeof words);
    return request;
}

// A compositor that never answers would hold the window back for ever: Qt's
// Wayland plugin waits for its first answer with no time limit.
void AvoidSilentCompositor() {
    if (!QtTriesWaylandFirst()) {
        return;
    }
    const std::optional<std::string> socket = WaylandSocket();
    if (!socket || AskSocket(*socket, SyncRequest()) != SocketAnswer::Silent) {
        return;
    }
    const long long seconds = kAnswerTimeout.count() / 1000;
    const char* display = Variable("DISPLAY");
    if (!IsSet(display)) {
        EndWithoutDisplay("WAYLAND_DISPLAY=" + WaylandDisplay() + " did not answer within " +
                          std::to_string(seconds) + " s, DISPLAY is not set");
    }
    TellUser("the Wayland compositor at " + *socket + " did not answer within " +
             std::to_string(seconds) + " s; using the X display DISPLAY=" + display + " instead");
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
    const std::string compositor = std::string("WAYLAND_DISPLAY=") + wayland;
    if (!HasWaylandPlugin()) {
        return compositor + " needs Qt's Wayland platform plugin, package qt6-wayland, which is "
                            "not installed; DISPLAY is not set";
    }
    return compositor + ", DISPLAY is not set";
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

void EndWithoutDisplay(const std::string& reason) {
    TellUser("cannot open a display (" + reason + "); it needs a graphical desktop");
    std::_Exit(1);
}

void EndForFailedPlatform() {
    if (const char* platform = Variable("QT_QPA_PLATFORM"); IsNamedOtherPlatform(platform)) {
        TellUser(std::string("cannot start the window system platform that QT_QPA_PLATFORM=") +
                 platform + " names; unset it to use the desktop's");
        std::_Exit(1);
    }
    EndWithoutDisplay(NoDisplayReason());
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
        Variable("WAYLAND_DISPLAY") != nullptr) {
        SetVariable("QT_QPA_PLATFORM", "wayland");
    }
    AvoidSilentCompositor();
}

} // namespace vcl
