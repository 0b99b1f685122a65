#pragma once

#include "duel/colour.h"

#include <string>
#include <string_view>

// A board written as text, so a failing test shows what a person would see.
//
// A picture has one cell per marker: the marker's glyph if it is in its side's
// start colour, upper case if red, '?' for anything else; groups are spaced and
// the sides split by '|': "ooooo ooooo ooooo ooooo|ooooo ooooo ooooo ooooo".
inline constexpr std::string_view kStartPicture = "ooooo ooooo ooooo ooooo|ooooo ooooo ooooo ooooo";

char PictureCell(std::string_view glyph, duel::Colour colour, duel::Colour startColour);

// The picture of forty cells: the upper side's twenty, then the lower side's,
// each group-major.
std::string PictureOf(std::string_view cells);

// "0123/OLRO": the crossed position of each upper group, the reddened pair of
// each lower group (Outer, Left, Right); '?' for a group with no legal outcome.
std::string OutcomeOf(std::string_view picture);
