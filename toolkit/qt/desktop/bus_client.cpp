/*
 * Asks a message bus a handful of blocking questions over a private libdbus connection, none of
 * which may hold the caller much past its deadline. Each question builds a method call, sends it
 * through Ask and reads the first argument of the reply. Ask also keeps the state the questions
 * share: once one goes silent, later ones return at once without sending. Register has to come
 * first, since a bus serves no client before its Hello.
 */
#include "bus_client.h"

#include <dbus/dbus.h>

#include <algorithm>

namespace vcl {

namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kLauncher = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";

// A call waits a little past the deadline, so that whoever waits for the
// answer has given up first and a late answer changes nothing.
constexpr std::chrono::milliseconds kPastDeadline{200};

class Error {
public:
    // libdbus requires an initialised error before it writes to one; freeing one that was never
    // set is harmless.
    Error() { dbus_error_init(&error_); }
    ~Error() { dbus_error_free(&error_); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;

    // Lets &error go straight to libdbus calls that take a DBusError*.
    DBusError* operator&() { return &error_; }
    bool Is(const char* name) const { return dbus_error_has_name(&error_, name) != 0; }

private:
    DBusError error_{};
};

struct Unref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, Unref>;

Message MethodCall(const char* destination, const char* path, const char* interface,
                   const char* method) {
    // Null where libdbus runs out of memory; Ask turns a null message into no reply, but
    // AppendStrings needs a real one.
    return Message(dbus_message_new_method_call(destination, path, interface, method));
}

bool AppendStrings(DBusMessage& message, const char* first, const char* second = nullptr) {
    // libdbus takes the address of each string pointer. Without a second string its type is
    // DBUS_TYPE_INVALID, which ends the list there, and the arguments after it are not read.
    return dbus_message_append_args(&message, DBUS_TYPE_STRING, &first,
                                    second != nullptr ? DBUS_TYPE_STRING : DBUS_TYPE_INVALID,
                                    &second, DBUS_TYPE_INVALID) != 0;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()) + kPastDeadline;
    // With 1.2 ms left this gives 2 + 200 = 202; 500 ms past the deadline, -300 becomes 1. A
    // negative number must not get through, as libdbus reads -1 as its own default timeout.
    return static_cast<int>(std::max<long long>(1, left.count()));
}

// The first argument of a reply, unwrapped from its variant, where it has the
// type wanted.
bool FirstArgument(DBusMessage& reply, int type, void* value) {
    DBusMessageIter arguments;
    if (dbus_message_iter_init(&reply, &arguments) == 0) {
        return false;
    }
    DBusMessageIter inner;
    // Properties.Get wraps its value in a variant while NameHasOwner answers with a plain boolean;
    // both end up at the same type check. Just one layer is unwrapped.
    if (dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&arguments, &inner);
        arguments = inner;
    }
    if (dbus_message_iter_get_arg_type(&arguments) != type) {
        return false;
    }
    // value must point to what libdbus writes for the type: a dbus_bool_t, which is wider than
    // bool, or a const char*. A string still belongs to the reply and is gone once that is
    // released.
    dbus_message_iter_get_basic(&arguments, value);
    return true;
}

std::optional<bool> BooleanOf(DBusMessage* reply) {
    dbus_bool_t value = 0;
    if (reply == nullptr || !FirstArgument(*reply, DBUS_TYPE_BOOLEAN, &value)) {
        return std::nullopt;
    }
    return value != 0;
}

} // namespace

void BusClient::Close::operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

std::optional<BusClient> BusClient::Open(const std::string& address) {
    Error error;
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (connection == nullptr) {
        return std::nullopt;
    }
    return BusClient(connection);
}

namespace {

// The reply to message, or nothing; silent is set where none came in time,
// slowest to the longest an answer has taken.
// libdbus ends the calls of a connection that the peer closed with the same
// NoReply error as a call that timed out: only a connection still open waited.
Message Ask(DBusConnection& connection, const Message& message, Clock::time_point deadline,
            bool& silent, Clock::duration& slowest) {
    // Returning before the assignment below leaves silent set, so one unanswered question ends the
    // whole conversation.
    if (!message || silent) {
        return nullptr;
    }
    Error error;
    const Clock::time_point asked = Clock::now();
    Message reply(dbus_connection_send_with_reply_and_block(&connection, message.get(),
                                                            MillisecondsUntil(deadline), &error));
    // Taken before the outcome is looked at, so failed and timed-out calls count towards the
    // slowest as well.
    slowest = std::max(slowest, Clock::now() - asked);
    // An error reply from the peer also arrives as a null reply, but under another error name, so
    // it leaves silent false and later questions still go out.
    silent = (error.Is(DBUS_ERROR_NO_REPLY) || error.Is(DBUS_ERROR_TIMEOUT)) &&
             dbus_connection_get_is_connected(&connection) != 0;
    return reply;
}

} // namespace

BusAnswer BusClient::Unanswered() const {
    // Checked first, because a silent peer's connection is still open and would otherwise pass for
    // Failed.
    if (silent_) {
        return BusAnswer::Silent;
    }
    return dbus_connection_get_is_connected(connection_.get()) != 0 ? BusAnswer::Failed
                                                                    : BusAnswer::Refused;
}

BusAnswer BusClient::Register(Clock::time_point deadline) {
    const Message hello = MethodCall(kBusName, kBusPath, kBusName, "Hello");
    const Message reply = Ask(*connection_, hello, deadline, silent_, slowest_);
    const char* name = nullptr;
    // Hello's reply carries the name the bus gave this client. The name is not kept; its presence
    // as a string is what counts as an answer.
    if (reply && FirstArgument(*reply, DBUS_TYPE_STRING, static_cast<void*>(&name))) {
        return BusAnswer::Answered;
    }
    return Unanswered();
}

BusAnswer BusClient::PingOwnerOf(const char* name, Clock::time_point deadline) {
    const Message ping = MethodCall(name, "/", "org.freedesktop.DBus.Peer", "Ping");
    const Message reply = Ask(*connection_, ping, deadline, silent_, slowest_);
    // The reply's contents do not matter. Where nobody owns the name the bus sends an error, which
    // gives Failed rather than Silent.
    return reply ? BusAnswer::Answered : Unanswered();
}

std::optional<bool> BusClient::HasOwner(const std::string& name, Clock::time_point deadline) {
    const Message call = MethodCall(kBusName, kBusPath, kBusName, "NameHasOwner");
    if (!call || !AppendStrings(*call, name.c_str())) {
        return std::nullopt;
    }
    // The temporary reply lives until the end of this statement, long enough for BooleanOf to read
    // it.
    return BooleanOf(Ask(*connection_, call, deadline, silent_, slowest_).get());
}

std::optional<bool> BusClient::AccessibilityFlag(const char* property, Clock::time_point deadline) {
    const Message call =
        MethodCall(kLauncher, kLauncherPath, "org.freedesktop.DBus.Properties", "Get");
    if (!call || !AppendStrings(*call, "org.a11y.Status", property)) {
        return std::nullopt;
    }
    return BooleanOf(Ask(*connection_, call, deadline, silent_, slowest_).get());
}

std::optional<std::string> BusClient::AccessibilityBusAddress(Clock::time_point deadline) {
    const Message call = MethodCall(kLauncher, kLauncherPath, kLauncher, "GetAddress");
    const Message reply = Ask(*connection_, call, deadline, silent_, slowest_);
    const char* address = nullptr;
    if (!reply || !FirstArgument(*reply, DBUS_TYPE_STRING, static_cast<void*>(&address))) {
        return std::nullopt;
    }
    // Copied, since address points into reply, which is released on return.
    return std::string(address);
}

} // namespace vcl
