/*
 * Turns marker states into text and text into a short outcome. PictureCell makes one character per
 * marker, PictureOf spaces forty of them into a picture, and OutcomeOf cuts that picture at fixed
 * offsets and judges each group by itself.
 */
#include "board_picture.h"

#include "duel/duel_board.h"

#include <algorithm>

namespace {

constexpr std::size_t kGroupWidth = duel::kMarkersPerGroup + 1;

char UpperOutcome(std::string_view cells) {
    const auto crossed = std::count(cells.begin(), cells.end(), 'X');
    const auto plain = std::count(cells.begin(), cells.end(), 'o');
    // Both counts are needed: a '?' or a red but uncrossed 'O' leaves too few plain cells even
    // when one 'X' is there.
    if (crossed != 1 || plain != duel::kMarkersPerGroup - 1) {
        return '?';
    }
    return static_cast<char>('0' + cells.find('X'));
}

char LowerOutcome(std::string_view cells) {
    if (cells == "OoooO") {
        return 'O';
    }
    if (cells == "OOooo") {
        return 'L';
    }
    if (cells == "oooOO") {
        return 'R';
    }
    return '?';
}

} // namespace

char PictureCell(std::string_view glyph, duel::Colour colour, duel::Colour startColour) {
    if (glyph.size() != 1) {
        return '?';
    }
    if (colour == startColour) {
        return glyph[0];
    }
    // The shift to upper case works for a lower-case ASCII glyph: 'x' gives 'X'.
    if (colour == duel::clRed) {
        return static_cast<char>(glyph[0] - 'a' + 'A');
    }
    return '?';
}

std::string PictureOf(std::string_view cells) {
    std::string picture;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Cell 20 also starts a group, so the side split is tested first; otherwise it would get a
        // space.
        if (i == duel::kMarkersPerSide) {
            picture += '|';
        } else if (i > 0 && i % duel::kMarkersPerGroup == 0) {
            picture += ' ';
        }
        picture += cells[i];
    }
    return picture;
}

std::string OutcomeOf(std::string_view picture) {
    const std::size_t split = picture.find('|');
    // The fixed offsets below rely on this shape: 47 characters with '|' at 23, so lower group 1
    // starts at 24 + 6 = 30.
    if (picture.size() != kStartPicture.size() || split != kStartPicture.find('|')) {
        return "?";
    }
    std::string outcome;
    for (std::size_t g = 0; g < duel::kGroupsPerSide; ++g) {
        outcome += UpperOutcome(picture.substr(g * kGroupWidth, duel::kMarkersPerGroup));
    }
    outcome += '/';
    for (std::size_t g = 0; g < duel::kGroupsPerSide; ++g) {
        outcome +=
            LowerOutcome(picture.substr(split + 1 + g * kGroupWidth, duel::kMarkersPerGroup));
    }
    return outcome;
}
