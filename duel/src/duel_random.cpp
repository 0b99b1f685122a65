/*
 * Seeds and steps the PCG32 engine behind the bounded draws. An explicit seed and stream give a
 * repeatable sequence until the next reseed; a generator built from a clock alone starts with a
 * reseed.
 */
#include "duel/duel_random.h"

#include <chrono>

namespace duel {

namespace {

// SplitMix64 finaliser: spreads the clock's few changing low bits over the whole state.
constexpr std::uint64_t Mix(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27U)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31U);
}

} // namespace

// The engine's zeros are placeholders, replaced before any draw can happen.
DuelRandom::DuelRandom(Clock clock)
    : engine_(0, 0)
    , clock_(clock) {
    ReseedFromClock();
}

DuelRandom::DuelRandom(std::uint64_t seed, std::uint64_t stream, Clock clock)
    : engine_(seed, stream)
    , clock_(clock) {}

// A negative n would convert to a huge unsigned bound, so callers must keep it above zero.
int DuelRandom::RandomBelow(int n) {
    return static_cast<int>(
        UniformBelow(static_cast<std::uint32_t>(n), [this] { return engine_.Next(); }));
}

void DuelRandom::ReseedFromClock() {
    engine_.Seed(Mix(clock_()), reseeds_++);
}

std::uint64_t DuelRandom::SteadyNanoseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

} // namespace duel
