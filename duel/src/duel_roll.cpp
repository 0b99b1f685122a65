/*
 * Turns draws from the program's generator into marker changes, one upper cross and one lower pair
 * per group. Changes only add to what the board shows, so a single clean outcome needs ResetBoard
 * first.
 */
#include "duel/duel_roll.h"

#include <array>
#include <utility>

namespace duel {

namespace {

// Indexed by LowerPairKind, so the rows must keep the enum's order.
constexpr std::array<std::pair<int, int>, 3> kPairPositions{{
    {0, 4}, // OuterPair
    {0, 1}, // LeftPair
    {3, 4}, // RightPair
}};

// Draws 0 to 729 give the outer pair, 36.5%; the other two get 31.75% each.
int DrawLowerPairKind(RandomSource& random) {
    if (random.RandomBelow(kPairDrawRange) < kOuterPairDraws) {
        return OuterPair;
    }
    return LeftPair + random.RandomBelow(2);
}

} // namespace

void CrossUpperMarker(int p, int g) {
    MarkerView& marker = *UpperMarkers[MarkerIndex(g, p)];
    marker.SetColour(clRed);
    marker.SetGlyph(kCrossedGlyph);
}

void MarkLowerPair(int kind, int g) {
    if (kind < OuterPair || kind > RightPair) {
        return;
    }
    const auto [first, second] = kPairPositions[static_cast<std::size_t>(kind)];
    LowerMarkers[MarkerIndex(g, first)]->SetColour(clRed);
    LowerMarkers[MarkerIndex(g, second)]->SetColour(clRed);
}

void RollDuel() {
    RandomSource& random = ProgramRandom();
    for (int g = 0; g < kGroupsPerSide; ++g) {
        CrossUpperMarker(random.RandomBelow(kCrossablePositions), g);
    }
    // A separate loop, because interleaving the draws would change the outcome a seed gives.
    for (int g = 0; g < kGroupsPerSide; ++g) {
        MarkLowerPair(DrawLowerPairKind(random), g);
    }
}

} // namespace duel
