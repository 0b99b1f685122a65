#include "bus_client.h"

#include <dbus/dbus.h>

namespace vcl {

namespace {

// A call waits a little past the deadline, so that whoever waits for the
// answer has given up first and a late answer changes nothing.
constexpr std::chrono::milliseconds kPastDeadline{200};

using Message =
    std::unique_ptr<DBusMessage,
                    decltype([](DBusMessage* message) { dbus_message_unref(message); })>;

Message MethodCall(const Question& question) {
    Message call(dbus_message_new_method_call(question.destination, question.path,
                                              question.interface, question.method));
    for (const char* argument : question.arguments) {
        if (call && argument != nullptr &&
            dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID) ==
                0) {
            return nullptr;
        }
    }
    return call;
}

Reply FirstArgument(DBusMessage& message) {
    Reply reply;
    DBusMessageIter arguments;
    if (dbus_message_iter_init(&message, &arguments) == 0) {
        return reply;
    }
    DBusMessageIter inner;
    if (dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&arguments, &inner);
        arguments = inner;
    }
    const int type = dbus_message_iter_get_arg_type(&arguments);
    DBusBasicValue value{};
    if (type == DBUS_TYPE_STRING || type == DBUS_TYPE_BOOLEAN) {
        dbus_message_iter_get_basic(&arguments, &value);
    }
    if (type == DBUS_TYPE_STRING) {
        reply.text = value.str;
    }
    reply.yes = type == DBUS_TYPE_BOOLEAN && value.bool_val != 0;
    return reply;
}

} // namespace

void BusClient::Close::operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

std::optional<BusClient> BusClient::Open(const std::string& address) {
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), nullptr);
    if (connection == nullptr) {
        return std::nullopt;
    }
    return BusClient(connection);
}

// libdbus ends the calls of a connection that the peer closed with the same
// NoReply error as a call that timed out: only a connection still open waited.
Reply BusClient::Ask(const Question& question, Clock::time_point deadline) {
    const Message call = MethodCall(question);
    if (!call || silent_) {
        return {};
    }
    DBusError error;
    dbus_error_init(&error);
    const Clock::time_point asked = Clock::now();
    const Message reply(dbus_connection_send_with_reply_and_block(
        connection_.get(), call.get(), std::max(1, MillisecondsUntil(deadline + kPastDeadline)),
        &error));
    slowest_ = std::max(slowest_, Clock::now() - asked);
    silent_ = (dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) != 0 ||
               dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT) != 0) &&
              dbus_connection_get_is_connected(connection_.get()) != 0;
    dbus_error_free(&error);
    return reply ? FirstArgument(*reply) : Reply{};
}

} // namespace vcl
