// The stack protector's own run time for Windows: the canary is drawn at
// start, and a smashed stack ends the process as Windows' own checks end it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

extern "C" {
// NOLINTNEXTLINE(bugprone-reserved-identifier,cppcoreguidelines-avoid-non-const-global-variables)
extern std::uintptr_t __stack_chk_guard;
}

namespace {

// What the run time keeps where the system gives no random bytes.
constexpr std::uintptr_t kTerminatorCanary = 0xff0a0000U;
constexpr int kStackBufferOverrun = static_cast<int>(0xC0000409U);

// Writes past the end of a local array, as an unchecked copy would.
__attribute__((noinline)) void OverrunLocalBuffer(std::size_t length) {
    char buffer[8];
    std::memset(buffer, 'x', length);
    asm volatile("" : : "r"(buffer) : "memory"); // the writes stay
}

TEST(StackGuard, CanaryIsDrawnAtStart) {
    EXPECT_NE(__stack_chk_guard, 0U);
    EXPECT_NE(__stack_chk_guard, kTerminatorCanary) << "no random bytes were drawn";
}

TEST(StackGuardDeathTest, SmashedStackEndsTheProcessAsTheSystemDoes) {
    volatile std::size_t length = 64;
    EXPECT_EXIT(OverrunLocalBuffer(length), testing::ExitedWithCode(kStackBufferOverrun), "");
}

} // namespace
