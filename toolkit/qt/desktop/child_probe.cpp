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

// The child's last report, after everything ask told.
constexpr char kToldAll = '.';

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

// What the child tells until it has told all; false where the deadline, or
// the child's end, came first.
bool ReadUntilToldAll(int from, Clock::time_point deadline, std::vector<Report>& reports) {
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
            return false;
        }
        read.append(chunk.data(), static_cast<std::size_t>(count));
        TakeReports(read, reports);
        if (!reports.empty() && reports.back().kind == kToldAll) {
            reports.pop_back();
            return true;
        }
    }
}

} // namespace

ChildProbe::ChildProbe(const std::function<void(const Tell&)>& ask) {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        return;
    }
    child_ = fork();
    if (child_ == 0) {
        setpgid(0, 0);
        close(ends[0]);
        const Tell tell = [to = ends[1]](const Report& report) { WriteAll(to, Encoded(report)); };
        ask(tell);
        tell({kToldAll, false, "", ""});
        // Nothing of the parent's is flushed or torn down here.
        _exit(0);
    }
    close(ends[1]);
    if (child_ < 0) {
        close(ends[0]);
        return;
    }
    // Also here, so that the group exists before it may be killed.
    setpgid(child_, child_);
    from_ = ends[0];
}

std::vector<Report> ChildProbe::Await(Clock::time_point deadline) {
    std::vector<Report> reports;
    if (from_ >= 0) {
        toldAll_ = ReadUntilToldAll(from_, deadline, reports);
        close(from_);
        from_ = -1;
    }
    return reports;
}

ChildProbe::~ChildProbe() {
    if (from_ >= 0) {
        close(from_);
    }
    if (child_ <= 0) {
        return;
    }
    if (!toldAll_) {
        kill(-child_, SIGKILL);
        kill(child_, SIGKILL);
    }
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace vcl
