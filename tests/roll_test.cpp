/*
 * Rolls are run against a fake board with scripted draws, so the order of the draws can be checked
 * along with the marks they leave. The roll tests install a script as the program's random source,
 * reset the board, roll, and read the board back as text. The marker tests call the marking
 * functions directly and compare the recorded calls, so order and absence count too.
 */
#include "duel/duel_roll.h"
#include "fake_board.h"
#include "roll_scripts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct RollCase {
    const char* name;
    std::vector<ScriptedDraw> draws;
    const char* outcome;
};

std::ostream& operator<<(std::ostream& out, const RollCase& c) {
    return out << c.name;
}

// FakeBoardTest already is a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test base.
class RollDuelTest : public FakeBoardTest, public ::testing::WithParamInterface<RollCase> {};

TEST_P(RollDuelTest, AfterAResetDrawsInFixedOrderAndShowsTheOutcome) {
    const RollCase& c = GetParam();
    ScriptedRandom random = Scripted(c.draws);
    duel::ScopedProgramRandom scoped(random);
    duel::ResetBoard();

    duel::RollDuel();

    EXPECT_EQ(Outcome(), c.outcome) << Picture();
    // A script left partly unplayed shows only here: ScriptedRandom itself reports just a wrong
    // bound or a draw past the end.
    EXPECT_EQ(random.Draws(), c.draws.size());
    EXPECT_EQ(random.Reseeds(), 0) << "the roll never reseeds";
}

// In the last case 1000 is above 729, so a second draw of 1 gives R; 100 gives O at once; 1500 and
// 1999 each take a second draw of 0 and give L.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RollDuelTest,
    ::testing::Values(RollCase{"AllZeroTakesEightDraws", kAllZero, "0000/OOOO"},
                      RollCase{"AllMaximumTakesTwelveDraws", kAllMaximum, "3333/RRRR"},
                      RollCase{"OuterPairBoundaryTakesNoSecondDraw", kMixed, "0123/OLRO"},
                      RollCase{"GroupsDrawInOrderLeftToRight",
                               {{4, 2},
                                {4, 0},
                                {4, 3},
                                {4, 1},
                                {2000, 1000},
                                {2, 1},
                                {2000, 100},
                                {2000, 1500},
                                {2, 0},
                                {2000, 1999},
                                {2, 0}},
                               "2031/ROLL"}),
    [](const auto& tested) { return std::string(tested.param.name); });

using RollWithoutResetTest = FakeBoardTest;

TEST_F(RollWithoutResetTest, KeepsTheMarksOfTheEarlierRoll) {
    std::vector<ScriptedDraw> twoRolls = kAllZero;
    twoRolls.insert(twoRolls.end(), {{4, 1},
                                     {4, 0},
                                     {4, 3},
                                     {4, 1},
                                     {2000, 730},
                                     {2, 0},
                                     {2000, 730},
                                     {2, 1},
                                     {2000, 0},
                                     {2000, 730},
                                     {2, 1}});
    ScriptedRandom random = Scripted(twoRolls);
    duel::ScopedProgramRandom scoped(random);
    duel::ResetBoard();

    duel::RollDuel();
    duel::RollDuel();

    // With no reset between the rolls the marks add up: a left pair over the earlier outer pair
    // reads OOooO. OutcomeOf has only '?' for such a group, so the whole picture is compared.
    EXPECT_EQ(Picture(), "XXooo Xoooo XooXo XXooo|OOooO OooOO OoooO OooOO");
}

using MarkerChangeTest = FakeBoardTest;

TEST_F(MarkerChangeTest, CrossingSetsRedBeforeTheGlyph) {
    // The arguments are position, then group, while the log puts the group first.
    duel::CrossUpperMarker(3, 2);

    EXPECT_EQ(log, (std::vector<std::string>{"U2.3 colour red", "U2.3 glyph x"}));
}

struct PairCase {
    int kind;
    std::vector<std::string> calls;
};

class MarkLowerPairTest : public FakeBoardTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(MarkLowerPairTest, ReddensOnlyThePairItNamesAndNeverTheGlyph) {
    duel::MarkLowerPair(GetParam().kind, 1);

    EXPECT_EQ(log, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MarkLowerPairTest,
    ::testing::Values(PairCase{duel::OuterPair, {"L1.0 colour red", "L1.4 colour red"}},
                      PairCase{duel::LeftPair, {"L1.0 colour red", "L1.1 colour red"}},
                      PairCase{duel::RightPair, {"L1.3 colour red", "L1.4 colour red"}},
                      PairCase{-1, {}}, PairCase{3, {}}, PairCase{2000, {}}),
    [](const auto& tested) {
        // GoogleTest names can't hold a minus sign, so -1 becomes Minus1.
        const int kind = tested.param.kind;
        return kind < 0 ? "Minus" + std::to_string(-kind) : "Kind" + std::to_string(kind);
    });

} // namespace
