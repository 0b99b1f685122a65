#include "dbus_launch.h"

#include "environment.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h> // environ, which glibc declares for GNU C++

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <memory>

namespace vcl {

namespace {

std::optional<std::string> MachineId() {
    DBusError error;
    dbus_error_init(&error);
    const std::unique_ptr<char, void (*)(void*)> id(dbus_try_get_local_machine_id(&error),
                                                    dbus_free);
    dbus_error_free(&error);
    return id ? std::optional<std::string>(id.get()) : std::nullopt;
}

// One end of a pipe, closed when it goes.
class PipeEnd {
public:
    explicit PipeEnd(int end)
        : end_(end) {}
    ~PipeEnd() { close(end_); }
    PipeEnd(const PipeEnd&) = delete;
    PipeEnd& operator=(const PipeEnd&) = delete;

    int Descriptor() const { return end_; }

private:
    int end_;
};

// What the pipe carries until dbus-launch closes it; nothing where it has not
// by the deadline.
std::optional<std::string> ReadUntilClosed(const PipeEnd& from, Clock::time_point deadline) {
    std::string read;
    std::array<char, 256> chunk{};
    pollfd wanted{from.Descriptor(), POLLIN, 0};
    while (poll(&wanted, 1, MillisecondsUntil(deadline)) > 0) {
        const ssize_t count = ::read(from.Descriptor(), chunk.data(), chunk.size());
        if (count <= 0) {
            return read;
        }
        read.append(chunk.data(), static_cast<std::size_t>(count));
    }
    return std::nullopt;
}

// What exec takes: each string's characters, then a null pointer.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    // The pointers lead into the strings themselves, which must stay alive and unchanged while the
    // result is used.
    std::vector<char*> pointers(strings.size() + 1, nullptr);
    std::ranges::transform(strings, pointers.begin(),
                           // cppcheck-suppress [constParameter, constParameterReference]
                           [](std::string& text) { return text.data(); });
    return pointers;
}

// Spawned with its output into the pipe, nothing on its input, and its
// complaints kept off the program's stderr; 0 where it could not start.
pid_t Spawn(const DBusLaunch& launch, const std::string& machineId, const PipeEnd& output) {
    std::vector<std::string> arguments{"dbus-launch", "--autolaunch=" + machineId,
                                       "--binary-syntax", "--close-stderr"};
    std::vector<char*> argv = Pointers(arguments);
    std::vector<std::string> variables = launch.environment;
    std::vector<char*> envp = Pointers(variables);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.Descriptor(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawn(&child, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data()) !=
        0) {
        child = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

} // namespace

std::optional<DBusLaunch> DBusLaunchOfEnvironment() {
    const char* path = Variable("PATH");
    for (const std::string& folder : EntriesOf(IsSet(path) ? path : "/usr/bin:/bin", ':')) {
        const std::filesystem::path program = std::filesystem::path(folder) / "dbus-launch";
        if (access(program.c_str(), X_OK) == 0) {
            DBusLaunch launch{program.string(), {}};
            for (char** variable = environ; *variable != nullptr; ++variable) {
                launch.environment.emplace_back(*variable);
            }
            return launch;
        }
    }
    return std::nullopt;
}

// --binary-syntax: the address, ended by a NUL, then the daemon's pid and
// the X window's id.
std::optional<std::string> LaunchedSessionBus(const DBusLaunch& launch,
                                              Clock::time_point deadline) {
    const std::optional<std::string> machineId = MachineId();
    std::array<int, 2> ends{};
    if (!machineId || pipe2(ends.data(), O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const PipeEnd readEnd(ends[0]);
    // The write end is closed here once dbus-launch has its own, whose close ends the reading.
    const pid_t child = Spawn(launch, *machineId, PipeEnd(ends[1]));
    if (child == 0) {
        return std::nullopt;
    }
    const std::optional<std::string> said = ReadUntilClosed(readEnd, deadline);
    if (!said) {
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::size_t end = said ? said->find('\0') : std::string::npos;
    if (end == std::string::npos || end == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return said->substr(0, end);
}

} // namespace vcl
