#pragma once

#include <chrono>

namespace vcl {

// How long the desktop's servers may take to answer, the buses all told,
// before they count as absent.
inline constexpr std::chrono::milliseconds kAnswerTimeout{1000};

} // namespace vcl
