#pragma once

// A question that may hang, asked where it can be abandoned whole: in a child
// process forked while the program has one thread, in a process group of its
// own, telling the parent what it comes to over a pipe. At the deadline the
// child and everything it started (a dbus-launch that hangs) are killed.

#include "deadline.h"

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

// What the child told, and whether it ended on its own before the deadline.
struct ChildAnswer {
    std::vector<Report> reports;
    bool finished = false;
};

// How the child tells the parent one step.
using Tell = std::function<void(const Report&)>;

// Forks, runs ask in the child, and meanwhile in the parent; then waits for
// the child until deadline, killing its process group if it has not ended.
// Only while the program has one thread: the child runs on.
ChildAnswer AskInChild(const std::function<void(const Tell&)>& ask,
                       const std::function<void()>& meanwhile, Clock::time_point deadline);

} // namespace vcl
