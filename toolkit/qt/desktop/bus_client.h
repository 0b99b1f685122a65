#pragma once

// A private libdbus connection, reached the way Qt's own connection reaches the
// same address, and asked questions against a deadline.

#include "deadline.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

struct DBusConnection;

namespace vcl {

// A method call, with up to two string arguments.
struct Question {
    const char* destination = nullptr;
    const char* path = nullptr;
    const char* interface = nullptr;
    const char* method = nullptr;
    std::array<const char*, 2> arguments{};
};

// The first argument of a reply, unwrapped from its variant where it has one:
// its text where it is a string, true where it is a boolean and true.
struct Reply {
    std::string text;
    bool yes = false;
};

class BusClient {
public:
    // Nothing where libdbus cannot connect to address at all, as Qt's
    // connection would fail there at once.
    static std::optional<BusClient> Open(const std::string& address);

    // An empty reply where the bus failed the question, hung up, turned the
    // client away, or kept silent.
    Reply Ask(const Question& question, Clock::time_point deadline);
    // Whether a question went unanswered until the deadline on a connection
    // still open; the client asks nothing more then.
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

    std::unique_ptr<DBusConnection, Close> connection_;
    bool silent_ = false;
    Clock::duration slowest_{};
};

} // namespace vcl
