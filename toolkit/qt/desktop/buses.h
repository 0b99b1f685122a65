#pragma once

// The session bus and the accessibility bus, as Qt will reach them.

#include <functional>

namespace vcl {

// Points Qt at a session bus that answers, or at none, and at an
// accessibility bus that answers, or at none, all within kAnswerTimeout;
// meanwhile runs on the calling thread while they are asked, and
// beforeChange before each variable whose value changes.
void ChooseBuses(const std::function<void()>& meanwhile, const std::function<void()>& beforeChange);

} // namespace vcl
