#pragma once

// The session bus and the accessibility bus, as Qt will reach them.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

// What Qt is to be given, and what the user is told.
struct BusesAnswer {
    // Each variable Qt reads that is to be set, with its value, in order.
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<std::string> told;
};

// Asks the session bus that answers, or none, and the accessibility bus that
// answers, or none, all within kAnswerTimeout, in a child process abandoned
// whole at the deadline; meanwhile runs on the calling thread while they are
// asked. Only while the program has one thread.
BusesAnswer AskBuses(const std::function<void()>& meanwhile);

} // namespace vcl
