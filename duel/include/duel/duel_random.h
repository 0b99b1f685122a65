#pragma once

#include "duel/pcg32.h"
#include "duel/random_source.h"

#include <cstdint>

namespace duel {

// The program's generator: PCG32 with an exactly uniform bounded draw.
class DuelRandom final : public RandomSource {
public:
    // Nanoseconds from some fixed point; only differences matter.
    using Clock = std::uint64_t (*)();

    explicit DuelRandom(Clock clock = SteadyNanoseconds);
    DuelRandom(std::uint64_t seed, std::uint64_t stream, Clock clock = SteadyNanoseconds);

    int RandomBelow(int n) override;
    void ReseedFromClock() override;

    static std::uint64_t SteadyNanoseconds();

private:
    Pcg32 engine_;
    Clock clock_;
    // A fresh stream per reseed, so that two reseeds on a clock that has not
    // moved still give different states.
    std::uint64_t reseeds_ = 0;
};

// Lemire's nearly-divisionless bounded draw: multiply-shift with rejection of
// the biased low products. bound > 0; not checked.
template <class NextWord> std::uint32_t UniformBelow(std::uint32_t bound, NextWord&& next) {
    std::uint64_t product = std::uint64_t{next()} * bound;
    auto low = static_cast<std::uint32_t>(product);
    if (low < bound) {
        const std::uint32_t threshold = (0U - bound) % bound;
        while (low < threshold) {
            product = std::uint64_t{next()} * bound;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::uint32_t>(product >> 32U);
}

} // namespace duel
