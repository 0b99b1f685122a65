/*
 * Checks the random source behind a roll, from its engine up to the outcomes on a board. Fixed
 * seeds pin exact sequences for Pcg32, DuelRandom and whole rolls, played-back words show which
 * ones UniformBelow rejects, and substitute clocks show how reseeding depends on the reading. The
 * last tests compare many draws and rolls with their odds by chi-square; their seeds are fixed
 * too, so the result is the same on every run. Tests that roll install their source with
 * ScopedProgramRandom and reset the board before each roll.
 */
#include "duel/duel_random.h"
#include "duel/duel_roll.h"
#include "fake_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using duel::DuelRandom;
using duel::Pcg32;

TEST(Pcg32, MatchesThePublishedReferenceSequence) {
    // The reference implementation's demo: state 42, stream 54.
    Pcg32 engine(42, 54);
    const std::array<std::uint32_t, 6> expected{0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                                0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (const std::uint32_t word : expected) {
        EXPECT_EQ(engine.Next(), word);
    }
}

// Pinned so that every compiler, library and platform draws the same numbers.
TEST(DuelRandomGolden, SameSeedSameDrawsEverywhere) {
    struct Golden {
        int bound;
        std::vector<int> draws;
    };
    const std::array<Golden, 4> goldens{{
        {4, {2, 0, 1, 1, 1, 1, 3, 3, 0, 1, 1, 0}},
        {2000, {1024, 282, 855, 594, 806, 708, 1903, 1989, 471, 501, 553, 499}},
        {2, {1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
        {7, {3, 0, 2, 2, 2, 2, 6, 6, 1, 1, 1, 1}},
    }};
    for (const Golden& golden : goldens) {
        // A new generator for each bound, so every row starts from the same words and the rows
        // agree in proportion: a first draw of 1024 below 2000 goes with 2 below 4, 1 below 2 and
        // 3 below 7.
        DuelRandom random(2026, 12);
        std::vector<int> draws;
        draws.reserve(golden.draws.size());
        for (std::size_t i = 0; i < golden.draws.size(); ++i) {
            draws.push_back(random.RandomBelow(golden.bound));
        }
        EXPECT_EQ(draws, golden.draws) << "below " << golden.bound;
    }
}

using DuelRandomGoldenRoll = FakeBoardTest;

TEST_F(DuelRandomGoldenRoll, SameSeedSameOutcomes) {
    DuelRandom random(7, 3);
    duel::ScopedProgramRandom scoped(random);
    std::vector<std::string> outcomes;
    for (int roll = 0; roll < 4; ++roll) {
        // Without the reset, marks of earlier rolls would stay on the board and mix with the new
        // ones.
        duel::ResetBoard();
        duel::RollDuel();
        outcomes.push_back(Outcome());
    }
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"3212/LRRO", "3303/RRLO", "3112/ROOO", "0332/RLRL"}));
}

// A word source that plays back fixed 32-bit words and counts them.
struct Words {
    std::vector<std::uint32_t> words;
    std::size_t used = 0;
    // at() throws once the words run out, so a draw too many fails the test instead of reading
    // past the end.
    std::uint32_t operator()() { return words.at(used++); }
};

TEST(UniformBelow, RejectsTheWordsThatWouldBiasLowValues) {
    // For bound 3, 2^32 mod 3 = 1 word must go: the one whose product's low half is 0.
    Words zeroThenFive{{0, 5}};
    // Word 0 gives the product 0, whose low half is below the limit of 1, so it is rejected. Word
    // 5 gives 15: the low half 15 is kept and the high half 0 is the draw.
    EXPECT_EQ(duel::UniformBelow(3, zeroThenFive), 0U);
    EXPECT_EQ(zeroThenFive.used, 2U);

    // For bound 2^31 + 1, almost half of all words are rejected.
    const std::uint32_t bound = 0x80000001U;
    // The limit is 2^32 mod bound = 2^31 - 1. Words 0 and 2 give the low halves 0 and 2, both
    // below it. The top word gives the low half 2^31 - 1, which equals the limit and is just kept,
    // with bound - 1 as its high half.
    Words rejectedThenTop{{0, 2, 0xFFFFFFFFU}};
    EXPECT_EQ(duel::UniformBelow(bound, rejectedThenTop), bound - 1);
    EXPECT_EQ(rejectedThenTop.used, 3U);
}

TEST(UniformBelow, KeepsTheFirstWordWhenItIsUnbiased) {
    Words top{{0xFFFFFFFFU}};
    // The top word times 2000 has the high half 1999 and the low half 2^32 - 2000, far above any
    // remainder of 2000.
    EXPECT_EQ(duel::UniformBelow(2000, top), 1999U);
    EXPECT_EQ(top.used, 1U);
}

// Gives the same reading at each call, so two reseeds can differ only through something other than
// the clock.
std::uint64_t StuckClock() {
    return 123456789;
}

// Sixteen draws below 2000 are enough that two different states will hardly agree in all of them
// by chance. The draws advance the generator passed in.
std::vector<int> FirstDraws(DuelRandom& random) {
    std::vector<int> draws;
    draws.reserve(16);
    for (int i = 0; i < 16; ++i) {
        draws.push_back(random.RandomBelow(2000));
    }
    return draws;
}

TEST(ReseedFromClock, TwoReseedsOnAStoppedClockGiveDifferentStates) {
    DuelRandom random(StuckClock);
    random.ReseedFromClock();
    const std::vector<int> first = FirstDraws(random);
    random.ReseedFromClock();
    EXPECT_NE(FirstDraws(random), first);
}

TEST(ReseedFromClock, ReplacesTheSeededState) {
    DuelRandom seeded(2026, 12);
    DuelRandom reseeded(2026, 12);
    // Both generators begin with the same seed, so their draws would be equal if reseeding had no
    // effect.
    reseeded.ReseedFromClock();
    EXPECT_NE(FirstDraws(reseeded), FirstDraws(seeded));
}

// The smallest of many ticks: a thread preempted between two readings on a
// busy machine sees one tick as long as the pause.
TEST(ReseedFromClock, TheSteadyClockRunsInNanoseconds) {
    constexpr int kTicks = 100;
    std::uint64_t shortest = std::numeric_limits<std::uint64_t>::max();
    for (int tick = 0; tick < kTicks; ++tick) {
        const std::uint64_t before = DuelRandom::SteadyNanoseconds();
        std::uint64_t after = before;
        // Spins until the reading changes, so the difference is one step of the clock as this
        // thread sees it; a clock that stood still would hang here.
        while (after == before) {
            after = DuelRandom::SteadyNanoseconds();
        }
        shortest = std::min(shortest, after - before);
    }
    // A clock that moves only once a millisecond would step by at least 1,000,000 even when its
    // value is scaled to nanoseconds.
    EXPECT_LT(shortest, 1'000'000U) << "every tick of " << kTicks << " a millisecond or more";
}

TEST(ReseedFromClock, TheSteadyClockCountsNanoseconds) {
    using std::chrono::steady_clock;
    constexpr std::chrono::nanoseconds kPause = std::chrono::milliseconds(3);
    // The outer readings enclose the inner ones, so the inner difference can't be the larger,
    // while the sleep sets its lower end. A count in microseconds would give about 3,000 and miss
    // the lower end of 3,000,000.
    const steady_clock::time_point outerStart = steady_clock::now();
    const std::uint64_t start = DuelRandom::SteadyNanoseconds();
    std::this_thread::sleep_for(kPause);
    const std::uint64_t end = DuelRandom::SteadyNanoseconds();
    const auto outer = std::chrono::nanoseconds(steady_clock::now() - outerStart);

    EXPECT_GE(end - start, static_cast<std::uint64_t>(kPause.count()));
    EXPECT_LE(end - start, static_cast<std::uint64_t>(outer.count()));
}

// A clock that reads what the test sets.
std::uint64_t gReading = 0;
std::uint64_t SetClock() {
    return gReading;
}

std::vector<int> DrawsAfterReseedAt(std::uint64_t reading) {
    // Set before the generator is built, because the constructor already seeds from the clock it
    // is given. A new generator for each call is what lets equal readings give equal draws,
    // although repeated reseeds of one generator must differ.
    gReading = reading;
    DuelRandom random(SetClock);
    return FirstDraws(random);
}

// Clicks within one millisecond, even one nanosecond apart, draw different outcomes.
TEST(ReseedFromClock, TellsApartReadingsOneNanosecondApart) {
    EXPECT_NE(DrawsAfterReseedAt(5'000'000'001), DrawsAfterReseedAt(5'000'000'002));
    EXPECT_NE(DrawsAfterReseedAt(5'000'000'000), DrawsAfterReseedAt(5'000'999'999));
    EXPECT_EQ(DrawsAfterReseedAt(5'000'000'001), DrawsAfterReseedAt(5'000'000'001))
        << "the same reading must give the same state";
}

// Pearson's statistic of observed counts against expected probabilities.
double ChiSquare(const std::vector<long>& counts, const std::vector<double>& probabilities) {
    // Both vectors must have the same length and no probability may be 0, as each expected count
    // is a divisor. Counts of 60 and 40 at 0.5 each give 100 / 50 + 100 / 50 = 4.
    const long total = std::accumulate(counts.begin(), counts.end(), 0L);
    double statistic = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double expected = probabilities[i] * static_cast<double>(total);
        const double difference = static_cast<double>(counts[i]) - expected;
        statistic += difference * difference / expected;
    }
    return statistic;
}

struct UniformCase {
    int bound;
    double criticalValue; // chi-square, p = 0.001, bound - 1 degrees of freedom
};

class RandomBelowUniformity : public ::testing::TestWithParam<UniformCase> {};

TEST_P(RandomBelowUniformity, BucketsPassChiSquare) {
    const auto [bound, critical] = GetParam();
    DuelRandom random(99, 1);
    std::vector<long> counts(static_cast<std::size_t>(bound));
    // Enough draws to fill each bucket well: even bound 20 expects 10,000 in each.
    for (int i = 0; i < 200'000; ++i) {
        const int draw = random.RandomBelow(bound);
        // Both range checks are fatal because the draw becomes an index right after them.
        ASSERT_GE(draw, 0);
        ASSERT_LT(draw, bound);
        ++counts[static_cast<std::size_t>(draw)];
    }
    EXPECT_LT(ChiSquare(counts, std::vector<double>(counts.size(), 1.0 / bound)), critical);
}

INSTANTIATE_TEST_SUITE_P(Bounds, RandomBelowUniformity,
                         ::testing::Values(UniformCase{2, 10.83}, UniformCase{4, 16.27},
                                           UniformCase{7, 22.46}, UniformCase{20, 43.82}),
                         [](const auto& tested) {
                             return "Below" + std::to_string(tested.param.bound);
                         });

using OutcomeFrequencies = FakeBoardTest;

// A lower group's pair as the outcome names it: both ends, left, right; in the
// order of the odds below.
constexpr std::string_view kPairs = "OLR";

TEST_F(OutcomeFrequencies, MatchTheDuelsOddsAndStayLegal) {
    DuelRandom random(2024, 5);
    duel::ScopedProgramRandom scoped(random);
    std::vector<long> crossed(4);
    std::vector<long> pairs(3);
    for (int roll = 0; roll < 50'000; ++roll) {
        duel::ResetBoard();
        duel::RollDuel();
        const std::string outcome = Outcome();
        // A '?' counts as an illegal board and must be ruled out before the characters are turned
        // into indexes.
        ASSERT_EQ(outcome.find('?'), std::string::npos) << Picture();
        for (int g = 0; g < 4; ++g) {
            ASSERT_LT(outcome[static_cast<std::size_t>(g)], '4')
                << "position 4 crossed: " << Picture();
            ++crossed[static_cast<std::size_t>(outcome[static_cast<std::size_t>(g)] - '0')];
            // An outcome reads like "3212/LRRO": digits at 0 to 3, the slash at 4, so the pair of
            // group g stands at g + 5.
            const std::size_t pair = kPairs.find(outcome[static_cast<std::size_t>(g) + 5]);
            ASSERT_NE(pair, std::string_view::npos) << "no pair: " << Picture();
            ++pairs[pair];
        }
    }
    // The 50,000 rolls of four groups give 200,000 counts on each side: 50,000 expected for each
    // crossed position, 73,000 for both ends and 63,500 for each of the other pairs. The limits
    // belong to p = 0.001 with three and two degrees of freedom, so they change with the number of
    // buckets.
    EXPECT_LT(ChiSquare(crossed, {0.25, 0.25, 0.25, 0.25}), 16.27);
    EXPECT_LT(ChiSquare(pairs, {0.365, 0.3175, 0.3175}), 13.82);
}

} // namespace
