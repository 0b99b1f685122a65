/*
 * Checks the English and Polish texts that describe a board or a single marker, and the choice of
 * language from a locale name. Whole boards are written in a short notation that Board turns into
 * marker states for DescribeOutcome; single markers and locale names go straight to the functions
 * under test. Groups and positions count from 0 in the input but from 1 in the expected text.
 */
#include "duel/outcome_words.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using duel::Language;
using duel::MarkerSide;
using duel::MarkerState;

namespace {

// The board from an outcome written as "2031/OLRL": per upper group the crossed
// positions (several digits for several, '-' for none), per lower group the
// marked pair (Outer, Left, Right, '-' for none) or its positions in brackets.
duel::BoardStates Board(std::string_view upper, std::string_view lower) {
    // A fresh board must have no marker changed, since the code below only adds marks; the
    // StartState case, which marks nothing, depends on this.
    duel::BoardStates board;
    // Marking a position twice does no harm: "OL" names position 0 in both letters and leaves 0, 1
    // and 4 marked.
    auto mark = [](duel::SideStates& side, int g, int p) {
        side[duel::MarkerIndex(g, p)] = MarkerState::Changed;
    };
    int g = 0;
    for (const char cell : upper) {
        // Only a space moves on to the next group, so "02 1 3 13" marks 0 and 2 in group 0, 1 in
        // group 1, 3 in group 2, and 1 and 3 in group 3.
        if (cell == ' ') {
            ++g;
        } else if (cell != '-') {
            // Nothing checks the character, so apart from spaces and '-' a cell must be a digit
            // from 0 to 4.
            mark(board.upper, g, cell - '0');
        }
    }
    // The lower text has its own spaces, so its groups are counted from 0 again.
    g = 0;
    for (const char cell : lower) {
        switch (cell) {
        case ' ':
            ++g;
            break;
        case 'O':
            mark(board.lower, g, 0);
            mark(board.lower, g, 4);
            break;
        case 'L':
            mark(board.lower, g, 0);
            mark(board.lower, g, 1);
            break;
        case 'R':
            mark(board.lower, g, 3);
            mark(board.lower, g, 4);
            break;
        case '-':
            break;
        default:
            // Digits name positions directly, for marks that make up no single pair: "0134" marks
            // both ends and their inner neighbours.
            mark(board.lower, g, cell - '0');
        }
    }
    return board;
}

// The views point at string literals, which live as long as the program, so gtest can copy and
// keep the cases without owning any text.
struct OutcomeCase {
    std::string_view name;
    std::string_view upper; // groups split by spaces
    std::string_view lower;
    Language language;
    std::string_view expected;
};

class DescribeOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(DescribeOutcomeTest, SaysWhatTheBoardShows) {
    const OutcomeCase& c = GetParam();
    EXPECT_EQ(duel::DescribeOutcome(Board(c.upper, c.lower), c.language), c.expected);
}

// A lower group is named as a pair only when exactly that pair is marked. "OL" leaves 0, 1 and 4,
// read out as "1, 2 and 5", with commas up to the last position and the language's word for "and"
// before it. A group without marks still takes its place in the sentence, as "none".
INSTANTIATE_TEST_SUITE_P(
    Boards, DescribeOutcomeTest,
    ::testing::Values(
        OutcomeCase{"English", "2 0 3 1", "O L R L", Language::English,
                    "Upper 3, 1, 4, 2. Lower both ends, left pair, right pair, left pair."},
        OutcomeCase{"Polish", "2 0 3 1", "O L R L", Language::Polish,
                    "G\u00f3ra 3, 1, 4, 2. D\u00f3\u0142 oba ko\u0144ce, lewa para, prawa "
                    "para, lewa para."},
        OutcomeCase{"LowestDraws", "0 0 0 0", "O O O O", Language::English,
                    "Upper 1, 1, 1, 1. Lower both ends, both ends, both ends, both ends."},
        OutcomeCase{"HighestDraws", "3 3 3 3", "R R R R", Language::English,
                    "Upper 4, 4, 4, 4. Lower right pair, right pair, right pair, right pair."},
        OutcomeCase{"StartState", "- - - -", "- - - -", Language::English,
                    "Upper none, none, none, none. Lower none, none, none, none."},
        // Two rolls without a reset between them.
        OutcomeCase{"TwoRollsEnglish", "02 1 3 13", "OL R L 0134", Language::English,
                    "Upper 1 and 3, 2, 4, 2 and 4. Lower 1, 2 and 5, right pair, left pair, "
                    "1, 2, 4 and 5."},
        OutcomeCase{"TwoRollsPolish", "02 1 3 3", "OL R L L", Language::Polish,
                    "G\u00f3ra 1 i 3, 2, 4, 4. D\u00f3\u0142 1, 2 i 5, prawa para, lewa para, "
                    "lewa para."}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct MarkerCase {
    MarkerSide side;
    // Counted from 0, like the position, so group 1, position 0 is expected as "group 2, position
    // 1".
    int g;
    int p;
    MarkerState state;
    Language language;
    std::string_view expected;
};

class DescribeMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(DescribeMarkerTest, SaysPlaceAndState) {
    const MarkerCase& c = GetParam();
    EXPECT_EQ(duel::DescribeMarker(c.side, c.g, c.p, c.state, c.language), c.expected);
}

// The side decides the word for the state: an upper marker is crossed or not crossed, a lower one
// marked or not marked. The rows cover both states of both sides in each language, so a new
// language needs four rows of its own.
INSTANTIATE_TEST_SUITE_P(
    Markers, DescribeMarkerTest,
    ::testing::Values(MarkerCase{MarkerSide::Upper, 1, 0, MarkerState::Changed, Language::English,
                                 "upper group 2, position 1, crossed"},
                      MarkerCase{MarkerSide::Upper, 3, 4, MarkerState::Plain, Language::English,
                                 "upper group 4, position 5, not crossed"},
                      MarkerCase{MarkerSide::Lower, 2, 4, MarkerState::Changed, Language::English,
                                 "lower group 3, position 5, marked"},
                      MarkerCase{MarkerSide::Lower, 0, 2, MarkerState::Plain, Language::English,
                                 "lower group 1, position 3, not marked"},
                      MarkerCase{MarkerSide::Upper, 1, 0, MarkerState::Changed, Language::Polish,
                                 "g\u00f3rna grupa 2, pozycja 1, skre\u015blony"},
                      MarkerCase{MarkerSide::Upper, 0, 0, MarkerState::Plain, Language::Polish,
                                 "g\u00f3rna grupa 1, pozycja 1, nieskre\u015blony"},
                      MarkerCase{MarkerSide::Lower, 2, 4, MarkerState::Changed, Language::Polish,
                                 "dolna grupa 3, pozycja 5, zaznaczony"},
                      MarkerCase{MarkerSide::Lower, 3, 3, MarkerState::Plain, Language::Polish,
                                 "dolna grupa 4, pozycja 4, niezaznaczony"}));

struct LocaleCase {
    std::string_view locale;
    Language expected;
};

class LanguageOfTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageOfTest, IsPolishForPolishLocalesOnly) {
    EXPECT_EQ(duel::LanguageOf(GetParam().locale), GetParam().expected);
}

// The language code must be exactly "pl", up to a separator or the end of the name. "plt_XX"
// merely begins with the same letters, and "de_PL" has Polish only as its territory, so both give
// English, as do the empty name and "C".
INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageOfTest,
    ::testing::Values(
        LocaleCase{"pl", Language::Polish}, LocaleCase{"pl_PL.UTF-8", Language::Polish},
        LocaleCase{"pl-PL", Language::Polish}, LocaleCase{"pl_PL@euro", Language::Polish},
        LocaleCase{"pl.UTF-8", Language::Polish}, LocaleCase{"", Language::English},
        LocaleCase{"C", Language::English}, LocaleCase{"C.UTF-8", Language::English},
        LocaleCase{"en_US.UTF-8", Language::English}, LocaleCase{"en-GB", Language::English},
        LocaleCase{"plt_XX", Language::English}, LocaleCase{"de_PL.UTF-8", Language::English}));

} // namespace
