#pragma once

#include "desktop.h"

#include <algorithm>
#include <chrono>

namespace vcl {

using Clock = std::chrono::steady_clock;

// What poll and libdbus take as a timeout: whole milliseconds left, rounded
// up, and 0 once the deadline has passed.
inline int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

} // namespace vcl
