#pragma once

// A private libdbus connection, reached the way Qt's own connection reaches the
// same address, and asked a few questions against a deadline.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

struct DBusConnection;

namespace vcl {

using Clock = std::chrono::steady_clock;

// What a bus made of a question. A peer that hangs up or turns the client
// away has refused; one that keeps the connection and says nothing is silent.
enum class BusAnswer { Answered, Failed, Refused, Silent };

class BusClient {
public:
    // Nothing where libdbus cannot connect to address at all, as Qt's
    // connection would fail there at once.
    static std::optional<BusClient> Open(const std::string& address);

    // The org.freedesktop.DBus.Hello that every client starts with.
    BusAnswer Register(Clock::time_point deadline);
    // Whether name has an owner on the bus; nothing where the bus did not say.
    std::optional<bool> HasOwner(const std::string& name, Clock::time_point deadline);
    // A boolean property of org.a11y.Status on the accessibility bus's
    // launcher; nothing where it did not say.
    std::optional<bool> AccessibilityFlag(const char* property, Clock::time_point deadline);
    // The launcher's org.a11y.Bus.GetAddress; nothing where it did not say.
    std::optional<std::string> AccessibilityBusAddress(Clock::time_point deadline);
    // An org.freedesktop.DBus.Peer.Ping of the name's owner, answered by that
    // program itself rather than by the bus.
    BusAnswer PingOwnerOf(const char* name, Clock::time_point deadline);
    // Whether a question went unanswered until the deadline; the client asks
    // nothing more then.
    bool Silent() const { return silent_; }
    // The longest any question took to be answered.
    Clock::duration SlowestAnswer() const { return slowest_; }

private:
    // Closed before it is released: libdbus aborts the process when a private
    // connection's last reference goes while it is open.
    struct Close {
        void operator()(DBusConnection* connection) const;
    };

    explicit BusClient(DBusConnection* connection)
        : connection_(connection) {}

    // What became of a question that got no reply.
    BusAnswer Unanswered() const;

    std::unique_ptr<DBusConnection, Close> connection_;
    bool silent_ = false;
    Clock::duration slowest_{};
};

} // namespace vcl
