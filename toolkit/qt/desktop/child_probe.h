#pragma once

// A question that may hang, asked where it can be abandoned whole: in a child
// process forked while the program has one thread, in a process group of its
// own, telling the parent what it comes to over a pipe. At the deadline the
// child and everything it started (a dbus-launch that hangs) are killed.

#include "deadline.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vcl {

// One step of what the child found, as it tells it.
struct Report {
    char kind = '\0';
    bool flag = false;
    std::string first;
    std::string second;
};

// How the child tells the parent one step.
using Tell = std::function<void(const Report&)>;

// The child, from its fork to its reaping.
class ChildProbe {
public:
    // Forks, and runs ask in the child. Only while the program has one
    // thread: the child runs on.
    explicit ChildProbe(const std::function<void(const Tell&)>& ask);
    // Kills the child's process group where it has not told all by then, and
    // reaps the child: late, so that its teardown costs the start nothing.
    ~ChildProbe();
    ChildProbe(const ChildProbe&) = delete;
    ChildProbe& operator=(const ChildProbe&) = delete;

    // What the child told until it had told all, or until deadline.
    std::vector<Report> Await(Clock::time_point deadline);

private:
    int from_ = -1;
    pid_t child_ = -1;
    bool toldAll_ = false;
};

} // namespace vcl
