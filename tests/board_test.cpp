/*
 * Checks where each marker stands on the board and what a reset does to the markers. The placement
 * tests call MarkerOrigin without a fixture, first against literal corners and then against a
 * wedge rebuilt from offsets for every group of both sides. The reset tests run on FakeBoardTest,
 * whose fake markers stand in the arrays that the board code works on, and read the result back as
 * a picture, an outcome or the order of the logged calls.
 */
#include "duel/duel_board.h"
#include "duel/duel_roll.h"
#include "fake_board.h"
#include "roll_scripts.h"

#include <gtest/gtest.h>

#include <array>

using duel::MarkerOrigin;
using duel::MarkerPoint;
using duel::MarkerSide;

namespace {

struct OriginCase {
    MarkerSide side;
    int g;
    int p;
    MarkerPoint expected;
};

class MarkerOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(MarkerOriginTest, IsTheMarkersTopLeftCorner) {
    const OriginCase& c = GetParam();
    EXPECT_EQ(MarkerOrigin(c.side, c.g, c.p), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Places, MarkerOriginTest,
                         ::testing::Values(OriginCase{MarkerSide::Upper, 0, 2, {24, 8}},
                                           OriginCase{MarkerSide::Lower, 3, 4, {232, 96}},
                                           OriginCase{MarkerSide::Upper, 1, 0, {72, 40}},
                                           OriginCase{MarkerSide::Upper, 0, 0, {8, 40}},
                                           OriginCase{MarkerSide::Upper, 3, 4, {232, 40}},
                                           OriginCase{MarkerSide::Lower, 0, 2, {24, 64}},
                                           OriginCase{MarkerSide::Lower, 2, 1, {144, 80}},
                                           OriginCase{MarkerSide::Lower, 1, 3, {96, 80}}),
                         [](const auto& tested) {
                             // Builds names such as Upper02 from side, group and position; gtest
                             // needs unique names within a suite, so the same marker can't be
                             // listed twice.
                             const OriginCase& c = tested.param;
                             return std::string(c.side == MarkerSide::Upper ? "Upper" : "Lower") +
                                    std::to_string(c.g) + std::to_string(c.p);
                         });

// Offsets of each position from its group's column and its side's base.
constexpr std::array<MarkerPoint, 5> kWedge{{{8, 32}, {16, 16}, {24, 0}, {32, 16}, {40, 32}}};

TEST(MarkerOriginWedge, EveryGroupOfBothSidesIsTheSameUnmirroredWedge) {
    for (const auto& [side, base] : {std::pair{MarkerSide::Upper, 8}, {MarkerSide::Lower, 64}}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                const MarkerPoint wedge = kWedge[static_cast<std::size_t>(p)];
                // Groups are 64 apart: lower group 3, position 4 gives 64 * 3 + 40 = 232 and 64 +
                // 32 = 96, the same corner as in the table above.
                const MarkerPoint expected{64 * g + wedge.left, base + wedge.top};
                EXPECT_EQ(MarkerOrigin(side, g, p), expected) << "g=" << g << " p=" << p;
            }
            // These relations don't use kWedge, so they still catch a lopsided or flat wedge if
            // the offsets are edited together with the code.
            EXPECT_EQ(MarkerOrigin(side, g, 1).top, MarkerOrigin(side, g, 3).top);
            EXPECT_EQ(MarkerOrigin(side, g, 0).top, MarkerOrigin(side, g, 4).top);
            EXPECT_LT(MarkerOrigin(side, g, 2).top, MarkerOrigin(side, g, 1).top);
        }
    }
}

TEST(MarkerOriginWedge, LowerSideStandsBelowTheUpperSide) {
    // Compares the upper side's lowest row, top 40, with the lower side's highest, top 64, so the
    // sides can't overlap in their corners' heights.
    EXPECT_LT(MarkerOrigin(MarkerSide::Upper, 0, 0).top, MarkerOrigin(MarkerSide::Lower, 0, 2).top);
}

using ResetBoardTest = FakeBoardTest;

TEST_F(ResetBoardTest, RestoresTheStartStateAfterARoll) {
    // Declared before the scope that installs it: locals are destroyed in reverse, so the scope
    // ends while its source still exists.
    ScriptedRandom random = Scripted(kMixed);
    duel::ScopedProgramRandom scoped(random);
    duel::ResetBoard();
    duel::RollDuel();
    // Proves that the roll changed the board; otherwise the reset below would have nothing to
    // undo.
    ASSERT_EQ(Outcome(), "0123/OLRO");

    duel::ResetBoard();

    EXPECT_EQ(Picture(), kStartPicture);
}

TEST_F(ResetBoardTest, OnAStartBoardChangesNothingVisible) {
    duel::ResetBoard();
    const std::string once = Picture();
    duel::ResetBoard();
    EXPECT_EQ(once, kStartPicture);
    EXPECT_EQ(Picture(), kStartPicture);
}

TEST_F(ResetBoardTest, WalksGroupsThenPositionsUpperColourGlyphThenLowerColour) {
    duel::ResetBoard();

    // The exact count also shows that no lower glyph is written. It must hold before the log is
    // indexed below, hence the fatal assertion.
    ASSERT_EQ(log.size(), 3U * duel::kMarkersPerSide);
    const std::vector<std::string> firstTwoMarkers(log.begin(), log.begin() + 6);
    EXPECT_EQ(firstTwoMarkers,
              (std::vector<std::string>{"U0.0 colour blue", "U0.0 glyph o", "L0.0 colour green",
                                        "U0.1 colour blue", "U0.1 glyph o", "L0.1 colour green"}));
    EXPECT_EQ(log.back(), "L3.4 colour green");
    EXPECT_EQ(log[15], "U1.0 colour blue")
        << "group 1 starts after the three calls of each of group 0's five";
}

} // namespace
