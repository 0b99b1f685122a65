/*
 * Finds the session bus behind an autolaunch address by running dbus-launch and reading the
 * address it prints. DBusLaunchOfEnvironment looks the program up in PATH and takes a copy of the
 * environment; LaunchedSessionBus works from that copy alone, so it can run later on another
 * thread while the variables change. The child writes into a pipe that is read until it closes or
 * the deadline passes, and a child that is late is killed. Failure at any step gives nothing.
 */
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
#include <string_view>

namespace vcl {

namespace {

std::optional<std::string> MachineId() {
    DBusError error;
    dbus_error_init(&error);
    // This variant returns null on failure; the error is there because the call takes one, and its
    // text is not used.
    char* id = dbus_try_get_local_machine_id(&error);
    dbus_error_free(&error);
    if (id == nullptr) {
        return std::nullopt;
    }
    std::string text(id);
    dbus_free(id);
    return text;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // Rounded up, so 0.3 ms left still waits 1 ms. Never below 0, because poll takes a negative
    // timeout as waiting forever.
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// What the pipe carries until dbus-launch closes it, or until the deadline.
std::string ReadUntilClosed(int from, Clock::time_point deadline, bool& closed) {
    std::string read;
    std::array<char, 256> chunk{};
    pollfd wanted{from, POLLIN, 0};
    // poll gives 0 at the deadline and -1 on an error; both leave closed false, which makes the
    // caller kill the child. A hang-up counts as ready, and the read then returns 0.
    while (poll(&wanted, 1, MillisecondsUntil(deadline)) > 0) {
        const ssize_t count = ::read(from, chunk.data(), chunk.size());
        if (count <= 0) {
            closed = true;
            break;
        }
        read.append(chunk.data(), static_cast<std::size_t>(count));
    }
    return read;
}

class Pipe {
public:
    Pipe() {
        // Close-on-exec keeps both ends out of programs started meanwhile. The copy that Spawn
        // makes on the child's stdout does not carry the flag, so it survives the exec.
        if (pipe2(ends_.data(), O_CLOEXEC) != 0) {
            ends_ = {-1, -1};
        }
    }
    ~Pipe() {
        for (const int end : ends_) {
            if (end >= 0) {
                close(end);
            }
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool Open() const { return ends_[0] >= 0; }
    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }
    void CloseWriteEnd() {
        close(ends_[1]);
        // Marked as gone, so that the destructor does not close the number again after something
        // else has been given it.
        ends_[1] = -1;
    }

private:
    std::array<int, 2> ends_{};
};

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

// Spawned with its output into pipe, nothing on its input, and its complaints
// kept off the program's stderr; 0 where it could not start.
pid_t Spawn(const DBusLaunch& launch, const std::string& machineId, const Pipe& pipe) {
    std::vector<std::string> arguments{"dbus-launch", "--autolaunch=" + machineId,
                                       "--binary-syntax", "--close-stderr"};
    std::vector<char*> argv = Pointers(arguments);
    // A copy, because Pointers needs strings it may hand out as writable and launch is const.
    std::vector<std::string> variables = launch.environment;
    std::vector<char*> envp = Pointers(variables);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe.WriteEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawn(&child, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data()) !=
        0) {
        // posix_spawn leaves the pid unspecified when it fails, so it is put back to the value
        // that means no child.
        child = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

} // namespace

std::optional<DBusLaunch> DBusLaunchOfEnvironment() {
    const char* path = Variable("PATH");
    std::string_view folders = IsSet(path) ? path : "/usr/bin:/bin";
    std::optional<DBusLaunch> launch;
    while (!launch && !folders.empty()) {
        const std::string_view folder = folders.substr(0, folders.find(':'));
        // Drops the folder and its colon; the last folder has no colon, hence the min. From
        // "/a::/b" the loop takes "/a", an empty folder that is passed over, then "/b".
        folders.remove_prefix(std::min(folders.size(), folder.size() + 1));
        const std::filesystem::path program = std::filesystem::path(folder) / "dbus-launch";
        if (!folder.empty() && access(program.c_str(), X_OK) == 0) {
            launch = DBusLaunch{program.string(), {}};
        }
    }
    if (launch) {
        for (char** variable = environ; *variable != nullptr; ++variable) {
            launch->environment.emplace_back(*variable);
        }
    }
    return launch;
}

// --binary-syntax: the address, ended by a NUL, then the daemon's pid and
// the X window's id.
std::optional<std::string> LaunchedSessionBus(const DBusLaunch& launch,
                                              Clock::time_point deadline) {
    const std::optional<std::string> machineId = MachineId();
    Pipe pipe;
    if (!machineId || !pipe.Open()) {
        return std::nullopt;
    }
    const pid_t child = Spawn(launch, *machineId, pipe);
    // The parent's own write end has to go before the reading starts: while it is open the pipe
    // never reports its end, and every run would last until the deadline.
    pipe.CloseWriteEnd();
    if (child == 0) {
        return std::nullopt;
    }
    bool closed = false;
    const std::string said = ReadUntilClosed(pipe.ReadEnd(), deadline, closed);
    if (!closed) {
        // Without this, waitpid below could block past the deadline on a child that is still
        // running.
        kill(child, SIGKILL);
    }
    int status = 0;
    // Collects the child in either case, so that no zombie is left, and gives the exit status
    // checked next.
    waitpid(child, &status, 0);
    const std::size_t end = said.find('\0');
    // An address counts only from a child that finished in time with status 0 and wrote a NUL
    // after at least one character. For "unix:path=/tmp/x" and its NUL, end is 16 and the bytes
    // from there on are dropped.
    if (!closed || end == std::string::npos || end == 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return said.substr(0, end);
}

} // namespace vcl
