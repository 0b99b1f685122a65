#include "duel/duel_board.h"
#include "duel/duel_random.h"
#include "duel/duel_roll.h"

#include <benchmark/benchmark.h>

namespace {

// Stores what it is given so the compiler cannot drop the calls.
class NoOpMarker final : public duel::MarkerView {
public:
    void SetGlyph(std::string_view text) override { benchmark::DoNotOptimize(glyph_ = text); }
    void SetColour(duel::Colour colour) override { benchmark::DoNotOptimize(colour_ = colour); }

private:
    std::string_view glyph_;
    duel::Colour colour_{};
};

void BM_ResetAndRoll(benchmark::State& state) {
    // Elements 0 to 19 serve as the upper side, 20 to 39 as the lower.
    std::array<NoOpMarker, 2 * duel::kMarkersPerSide> markers;
    for (std::size_t i = 0; i < duel::kMarkersPerSide; ++i) {
        duel::UpperMarkers[i] = &markers[i];
        duel::LowerMarkers[i] = &markers[duel::kMarkersPerSide + i];
    }
    duel::DuelRandom random(1, 1);
    duel::ScopedProgramRandom scoped(random);
    for (auto _ : state) {
        duel::ResetBoard();
        duel::RollDuel();
        benchmark::ClobberMemory();
    }
    // The markers die with this function, so the global arrays must not keep pointing at them.
    duel::UpperMarkers.fill(nullptr);
    duel::LowerMarkers.fill(nullptr);
}
BENCHMARK(BM_ResetAndRoll);

void BM_RandomBelow(benchmark::State& state) {
    duel::DuelRandom random(1, 1);
    const int bound = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(random.RandomBelow(bound));
    }
}
// A bound of 4 divides 2^32 and never redraws; 2000 redraws when the product's low word is below
// 1296.
BENCHMARK(BM_RandomBelow)->Arg(4)->Arg(2000);

void BM_ReseedFromClock(benchmark::State& state) {
    duel::DuelRandom random;
    for (auto _ : state) {
        random.ReseedFromClock();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReseedFromClock);

} // namespace
