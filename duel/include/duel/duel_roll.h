#pragma once

#include "duel/duel_board.h"
#include "duel/random_source.h"

namespace duel {

// The pairs of a lower group that a roll can redden.
enum LowerPairKind : int {
    OuterPair = 0, // positions 0 and 4
    LeftPair = 1,  // positions 0 and 1
    RightPair = 2, // positions 3 and 4
};

// Out of every kOuterPairDraws draws below kPairDrawRange, the outer pair.
inline constexpr int kPairDrawRange = 2000;
inline constexpr int kOuterPairDraws = 730;

// Never position 4: the draw is over the first four markers only.
inline constexpr int kCrossablePositions = 4;

// g in 0..3, p in 0..4; not checked. Turns the upper marker into a red "x".
void CrossUpperMarker(int p, int g);

// g in 0..3; not checked. Reddens the two lower markers that kind names;
// a kind outside 0..2 changes nothing.
void MarkLowerPair(int kind, int g);

// Draws one outcome from ProgramRandom() onto the board, without resetting it:
// first the four upper draws, then per lower group one draw below 2000 and,
// only when that is 730 or more, one below 2.
void RollDuel();

} // namespace duel
