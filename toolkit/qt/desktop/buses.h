#pragma once

// The session bus and the accessibility bus, as Qt will reach them.

#include "child_probe.h"
#include "deadline.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

// What Qt is to be given, and what the user is told.
struct BusesAnswer {
    // Each variable Qt reads, with the value it is to have, in order.
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<std::string> told;
};

// The session bus that answers, or none, and the accessibility bus that
// answers, or none, asked as Qt will reach them, all within kAnswerTimeout,
// in a child process abandoned whole at the deadline (child_probe.h).
class BusesQuestion {
public:
    // Asks. Only while the program has one thread.
    BusesQuestion();

    // What the answer will hold whatever the buses say: where the desktop
    // names no session bus, Qt goes without; else a Qt that reads the
    // launcher's flags only once has its bridge come on wherever the launcher
    // is found.
    const BusesAnswer& Foreseen() const { return foreseen_; }
    // Waits for the answer until the deadline.
    BusesAnswer Answer();

private:
    BusesAnswer foreseen_;
    std::string sessionBus_;
    Clock::time_point deadline_;
    std::optional<ChildProbe> child_;
};

} // namespace vcl
