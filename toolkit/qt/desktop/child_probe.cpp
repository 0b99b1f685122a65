#include "child_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>

namespace vcl {

namespace {

// A report on the pipe: its kind, its flag, then each text ended by a NUL.
std::string Encoded(const Report& report) {
    std::string bytes{report.kind, report.flag ? '1' : '0'};
    bytes.append(report.first).push_back('\0');
    bytes.append(report.second).push_back('\0');
    return bytes;
}

void WriteAll(int to, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(to, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The whole reports in what has come so far, taken out of it.
void TakeReports(std::string& read, std::vector<Report>& reports) {
    while (true) {
        const std::size_t firstEnd = read.size() < 2 ? std::string::npos : read.find('\0', 2);
        const std::size_t secondEnd =
            firstEnd == std::string::npos ? std::string::npos : read.find('\0', firstEnd + 1);
        if (secondEnd == std::string::npos) {
            return;
        }
        reports.push_back({read[0], read[1] == '1', read.substr(2, firstEnd - 2),
                           read.substr(firstEnd + 1, secondEnd - firstEnd - 1)});
        read.erase(0, secondEnd + 1);
    }
}

// What the child tells until it closes the pipe; false where the deadline
// came first.
bool ReadUntilClosed(int from, Clock::time_point deadline, std::vector<Report>& reports) {
    std::string read;
    std::array<char, 4096> chunk{};
    while (true) {
        pollfd wanted{from, POLLIN, 0};
        const int ready = poll(&wanted, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t count = ::read(from, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return true;
        }
        read.append(chunk.data(), static_cast<std::size_t>(count));
        TakeReports(read, reports);
    }
}

} // namespace

ChildAnswer AskInChild(const std::function<void(const Tell&)>& ask,
                       const std::function<void()>& meanwhile, Clock::time_point deadline) {
    ChildAnswer answer;
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        meanwhile();
        return answer;
    }
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        close(ends[0]);
        ask([to = ends[1]](const Report& report) { WriteAll(to, Encoded(report)); });
        // Nothing of the parent's is flushed or torn down here.
        _exit(0);
    }
    close(ends[1]);
    if (child > 0) {
        // Also here, so that the group exists before it may be killed.
        setpgid(child, child);
    }
    meanwhile();
    const bool closed = child > 0 && ReadUntilClosed(ends[0], deadline, answer.reports);
    close(ends[0]);
    if (child <= 0) {
        return answer;
    }
    if (!closed) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    answer.finished = closed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return answer;
}

} // namespace vcl
