#pragma once

// The board in words, for those who cannot see it: the whole outcome in one
// sentence and each marker's place and state, in Polish or English.

#include "duel/duel_board.h"

#include <array>
#include <string>
#include <string_view>

namespace duel {

enum class Language { English, Polish };

// Polish for a Polish locale or language tag ("pl", "pl_PL.UTF-8", "pl-PL"),
// English for anything else, the empty locale included.
Language LanguageOf(std::string_view locale);

// What a marker shows, in the terms the words use: an upper marker is crossed
// (a red "x"), a lower marker is marked (red).
enum class MarkerState { Plain, Changed };

using SideStates = std::array<MarkerState, kMarkersPerSide>;

// Group-major, as the board's arrays are.
struct BoardStates {
    SideStates upper{};
    SideStates lower{};
};

// "Upper 3, 1, 4, 2. Lower both ends, left pair, right pair, left pair."
// No colon or other symbol that a screen reader names aloud.
// Positions count from 1. A group that shows no single legal outcome (the
// start state, or two rolls without a reset) is described by what it shows.
std::string DescribeOutcome(const BoardStates& board, Language language);

// g in 0..3, p in 0..4; not checked.
// "upper group 2, position 1, crossed", "lower group 3, position 5, marked".
std::string DescribeMarker(MarkerSide side, int g, int p, MarkerState state, Language language);

} // namespace duel
