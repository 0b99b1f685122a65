/*
 * Builds the board's descriptions from marker states and one row of words per language. For a
 * whole outcome, SideWords walks a side's groups, ChangedPositions collects the changed positions
 * of each, and PositionList or LowerGroupWords puts them into words. DescribeMarker takes its
 * words for a single marker straight from the table. Positions and groups stay zero-based until
 * they are written out.
 */
#include "duel/outcome_words.h"

#include <cstddef>
#include <string>
#include <vector>

namespace duel {

namespace {

// The table below fills these fields by order, and they all share one type, so a field moved here
// without moving it in both rows still compiles but speaks the wrong word.
struct Words {
    std::string_view upper;       // the sentence's first part
    std::string_view lower;       // its second part
    std::string_view conjunction; // before the last of several positions
    std::string_view none;        // a group with nothing marked
    std::string_view bothEnds;    // positions 1 and 5 of a lower group
    std::string_view leftPair;    // positions 1 and 2
    std::string_view rightPair;   // positions 4 and 5
    std::string_view upperGroup;  // a marker's place
    std::string_view lowerGroup;
    std::string_view position;
    std::string_view crossed; // an upper marker's states
    std::string_view notCrossed;
    std::string_view marked; // a lower marker's states
    std::string_view notMarked;
};

// The one table of the program's words for assistive technology.
constexpr std::array<Words, 2> kWords{{
    {"Upper", "Lower", " and ", "none", "both ends", "left pair", "right pair", "upper group",
     "lower group", "position", "crossed", "not crossed", "marked", "not marked"},
    {"G\u00f3ra", "D\u00f3\u0142", " i ", "brak", "oba ko\u0144ce", "lewa para", "prawa para",
     "g\u00f3rna grupa", "dolna grupa", "pozycja", "skre\u015blony", "nieskre\u015blony",
     "zaznaczony", "niezaznaczony"},
}};

const Words& WordsOf(Language language) {
    return kWords[language == Language::Polish ? 1 : 0];
}

// The result is in ascending order, which LowerGroupWords relies on when it compares whole lists.
std::vector<int> ChangedPositions(const SideStates& side, int g) {
    std::vector<int> positions;
    for (int p = 0; p < kMarkersPerGroup; ++p) {
        if (side[MarkerIndex(g, p)] == MarkerState::Changed) {
            positions.push_back(p);
        }
    }
    return positions;
}

std::string PositionList(const std::vector<int>& positions, const Words& words) {
    if (positions.empty()) {
        return std::string(words.none);
    }
    std::string list;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i > 0) {
            // Positions 0, 2 and 4 read "1, 3 and 5" in English; with just two, the conjunction
            // alone stands between them.
            list += i + 1 == positions.size() ? words.conjunction : ", ";
        }
        list += std::to_string(positions[i] + 1);
    }
    return list;
}

// A pair is named only on an exact match. Two rolls without a reset can leave 0, 1 and 4 marked,
// which reads "1, 2 and 5" instead.
std::string LowerGroupWords(const std::vector<int>& positions, const Words& words) {
    if (positions == std::vector{0, 4}) {
        return std::string(words.bothEnds);
    }
    if (positions == std::vector{0, 1}) {
        return std::string(words.leftPair);
    }
    if (positions == std::vector{3, 4}) {
        return std::string(words.rightPair);
    }
    return PositionList(positions, words);
}

// The groupWords callback words one group's positions, so both sides share the same separators and
// full stop.
template <class GroupWords>
std::string SideWords(std::string_view name, const SideStates& side, GroupWords groupWords) {
    std::string text(name);
    text += ' ';
    for (int g = 0; g < kGroupsPerSide; ++g) {
        if (g > 0) {
            text += ", ";
        }
        text += groupWords(ChangedPositions(side, g));
    }
    text += '.';
    return text;
}

} // namespace

Language LanguageOf(std::string_view locale) {
    // The character after "pl" must end the language part, so "pl_PL" matches and "pls" does not.
    // Testing the size first keeps locale[2] in range. The match is case-sensitive: "PL" gives
    // English.
    const bool polish =
        locale.starts_with("pl") && (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' ||
                                     locale[2] == '.' || locale[2] == '@');
    return polish ? Language::Polish : Language::English;
}

std::string DescribeOutcome(const BoardStates& board, Language language) {
    const Words& words = WordsOf(language);
    // Upper groups list bare positions, since the pair names belong to lower groups.
    return SideWords(
               words.upper, board.upper,
               [&](const std::vector<int>& positions) { return PositionList(positions, words); }) +
           ' ' + SideWords(words.lower, board.lower, [&](const std::vector<int>& positions) {
               return LowerGroupWords(positions, words);
           });
}

std::string DescribeMarker(MarkerSide side, int g, int p, MarkerState state, Language language) {
    const Words& words = WordsOf(language);
    const bool upper = side == MarkerSide::Upper;
    const bool changed = state == MarkerState::Changed;
    std::string text(upper ? words.upperGroup : words.lowerGroup);
    text += ' ' + std::to_string(g + 1) + ", " + std::string(words.position) + ' ' +
            std::to_string(p + 1) + ", ";
    if (upper) {
        text += changed ? words.crossed : words.notCrossed;
    } else {
        text += changed ? words.marked : words.notMarked;
    }
    return text;
}

} // namespace duel
