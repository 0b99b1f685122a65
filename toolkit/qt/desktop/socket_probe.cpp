/*
 * Finds out whether a server on a Unix socket answers at all, without ever blocking on it.
 * AskSocket connects, sends the greeting and waits for one byte, with Await doing the waiting by
 * poll because the socket itself is non-blocking. Silent means that the server is there but does
 * not respond in time; Unreachable means that it failed outright.
 */
#include "start_up.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <optional>

namespace vcl {

namespace {

using Clock = std::chrono::steady_clock;

// Closes the socket when the probe ends.
class Socket {
public:
    Socket()
        : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // A copy would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int Fd() const { return fd_; }

private:
    int fd_;
};

// The path must leave room for a closing zero, which the zeroed struct supplies. A leading '@'
// stands for Linux's abstract namespace, where the name begins with a zero byte: "@bus" becomes a
// zero followed by "bus".
std::optional<sockaddr_un> AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    std::copy(path.begin(), path.end(), std::begin(address.sun_path));
    if (path.front() == '@') {
        address.sun_path[0] = '\0';
    }
    return address;
}

// Waits for what events asks until deadline; false on timeout or error.
bool Await(int fd, short events, Clock::time_point deadline, short& revents) {
    while (true) {
        // Rounded up, so that 0.4 ms left waits 1 ms instead of giving up early. Below, a deadline
        // already past becomes 0, a single look; a negative timeout would make poll wait without
        // limit.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{fd, events, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        revents = watched.revents;
        // An error or hang-up also counts as ready; the caller's next send or recv then meets it.
        return ready > 0;
    }
}

} // namespace

SocketAnswer AskSocket(const std::string& path, std::string_view greeting) {
    // One deadline covers both waits: if the first takes 300 ms of the 1000, 700 are left for the
    // answer.
    const auto deadline = Clock::now() + kAnswerTimeout;
    const std::optional<sockaddr_un> address = AddressOf(path);
    const Socket socket;
    if (!address || socket.Fd() < 0) {
        return SocketAnswer::Unreachable;
    }
    // Counts just the name's bytes, as an abstract name takes in every byte up to the length: with
    // the whole struct's size, its trailing zeros would name another socket.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own cast
    if (connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&*address), length) != 0) {
        // A full backlog is a server that has stopped accepting: a blocking
        // client would wait for it for ever.
        return errno == EAGAIN ? SocketAnswer::Silent : SocketAnswer::Unreachable;
    }
    short revents = 0;
    if (!Await(socket.Fd(), POLLOUT, deadline, revents)) {
        return SocketAnswer::Silent;
    }
    if (send(socket.Fd(), greeting.data(), greeting.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(greeting.size())) {
        return SocketAnswer::Unreachable;
    }
    if (!Await(socket.Fd(), POLLIN, deadline, revents)) {
        return SocketAnswer::Silent;
    }
    char first = 0;
    // The byte's value does not matter. A server that closes without a word gives 0 here and
    // counts as unreachable.
    return recv(socket.Fd(), &first, 1, 0) == 1 ? SocketAnswer::Answered
                                                : SocketAnswer::Unreachable;
}

} // namespace vcl
