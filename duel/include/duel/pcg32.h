#pragma once

#include <cstdint>

namespace duel {

// PCG32 (XSH RR 64/32): 64-bit LCG state with a selectable odd increment.
// Written out here so that a seed gives the same numbers on every compiler.
class Pcg32 {
public:
    constexpr Pcg32(std::uint64_t initState, std::uint64_t stream) { Seed(initState, stream); }

    constexpr void Seed(std::uint64_t initState, std::uint64_t stream) {
        state_ = 0;
        increment_ = (stream << 1U) | 1U;
        Next();
        state_ += initState;
        Next();
    }

    constexpr std::uint32_t Next() {
        const std::uint64_t old = state_;
        state_ = old * kMultiplier + increment_;
        const auto xorShifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
        const auto rotation = static_cast<std::uint32_t>(old >> 59U);
        return (xorShifted >> rotation) | (xorShifted << ((0U - rotation) & 31U));
    }

private:
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 1;
};

} // namespace duel
