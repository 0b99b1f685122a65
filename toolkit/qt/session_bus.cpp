// Qt's accessibility bridge asks the session bus for the screen readers' bus
// on the main thread, before the window opens, and waits for the answer for
// as long as the bus takes. A bus that never answers would keep the window
// from ever opening, so it is asked once, briefly, before Qt starts.

#include "start_up.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

namespace {

// libdbus fails at once on a transport it does not know.
constexpr const char* kNoBus = "disabled:";

// The opening of D-Bus's authentication, which a daemon answers at once:
// the credentials byte, then EXTERNAL with our uid in hex digits of ASCII.
std::string AuthenticationRequest() {
    std::string request("\0AUTH EXTERNAL ", 15);
    for (const char digit : std::to_string(getuid())) {
        constexpr const char* hex = "0123456789abcdef";
        request += hex[static_cast<unsigned char>(digit) >> 4];
        request += hex[static_cast<unsigned char>(digit) & 0xf];
    }
    return request + "\r\n";
}

// A value of a D-Bus address, its %XX escapes undone.
std::string Unescaped(std::string_view value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned char byte = 0;
        const char* digits = value.data() + i + 1;
        if (value[i] == '%' && i + 2 < value.size() &&
            std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
            plain += static_cast<char>(byte);
            i += 2;
        } else {
            plain += value[i];
        }
    }
    return plain;
}

// The socket a "unix:path=..." or "unix:abstract=..." address names ('@' first
// for the abstract one); nothing for any other transport.
std::optional<std::string> UnixSocketOf(std::string_view address) {
    constexpr std::string_view kUnix = "unix:";
    if (address.substr(0, kUnix.size()) != kUnix) {
        return std::nullopt;
    }
    std::string_view keys = address.substr(kUnix.size());
    while (!keys.empty()) {
        const std::string_view pair = keys.substr(0, keys.find(','));
        keys.remove_prefix(std::min(keys.size(), pair.size() + 1));
        const auto equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        if (key == "path") {
            return Unescaped(value);
        }
        if (key == "abstract") {
            std::string abstract(1, '@');
            return abstract += Unescaped(value);
        }
    }
    return std::nullopt;
}

// Qt starts no bus of its own, and asks no desktop portal, which only a session
// bus could reach: Qt 6.8 would ask it on the bus that is not there, and the
// call's watcher outlives the program (a leak checker's report at exit).
void UseNoBus() {
    SetVariable("DBUS_SESSION_BUS_ADDRESS", kNoBus);
    SetVariable("QT_NO_XDG_DESKTOP_PORTAL", "1");
}

void GoWithoutBus(const std::string& address) {
    TellUser("the session bus at " + address + " did not answer within " +
             std::to_string(kAnswerTimeout.count() / 1000) +
             " s; going on without it, so screen readers cannot read the window");
    UseNoBus();
}

// Whether asking the bus at address, listening on socket, settled which bus
// Qt gets: not where nothing listens there.
bool SettledByAsking(const std::string& address, const std::string& socket) {
    switch (AskSocket(socket, AuthenticationRequest())) {
    case SocketAnswer::Answered:
        return true;
    case SocketAnswer::Silent:
        GoWithoutBus(address);
        return true;
    case SocketAnswer::Unreachable:
        break;
    }
    return false;
}

// libdbus tries the addresses in turn until one connects; so does the probe,
// and leaves any transport it does not know to libdbus.
void CheckAddressedBus(std::string_view addresses) {
    while (!addresses.empty()) {
        const std::string_view address = addresses.substr(0, addresses.find(';'));
        addresses.remove_prefix(std::min(addresses.size(), address.size() + 1));
        const std::optional<std::string> socket = UnixSocketOf(address);
        if (!socket || SettledByAsking(std::string(address), *socket)) {
            return;
        }
    }
}

} // namespace

// With no session bus there is no screen reader to talk to, and libdbus would
// launch a bus of its own, which outlives the program and leaves a file under
// $HOME. libdbus finds a user bus in $XDG_RUNTIME_DIR/bus by itself.
void ChooseSessionBus() {
    if (const char* address = Variable("DBUS_SESSION_BUS_ADDRESS"); IsSet(address)) {
        CheckAddressedBus(address);
        return;
    }
    if (const char* runtime = Variable("XDG_RUNTIME_DIR"); runtime != nullptr) {
        const std::filesystem::path bus = std::filesystem::path(runtime) / "bus";
        std::error_code error;
        if (std::filesystem::is_socket(bus, error) &&
            SettledByAsking("unix:path=" + bus.string(), bus.string())) {
            return;
        }
    }
    UseNoBus();
}

} // namespace vcl
