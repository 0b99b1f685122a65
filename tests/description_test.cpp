// What a button's description holds for the words of each roll: a screen
// reader passes over a description that did not change, so the same words
// again must differ from the text held, by a space no one hears.

#include "graphic_controls.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct HeldCase {
    const char* name;
    std::string held;
    std::string words;
    std::string wanted;
};

// Named, so that the test's name holds no bytes of the row.
void PrintTo(const HeldCase& row, std::ostream* out) {
    *out << row.name;
}

class DescriptionToHoldTest : public testing::TestWithParam<HeldCase> {};

TEST_P(DescriptionToHoldTest, HoldsTheWordsAndTellsTheSameWordsAgainApart) {
    const HeldCase& c = GetParam();
    EXPECT_EQ(vcl::DescriptionToHold(c.held, c.words), c.wanted);
}

const std::string kWords = "Upper 1, 2, 3, 4. Lower both ends, left pair, right pair, both ends.";
const std::string kOther =
    "Upper 4, 4, 4, 4. Lower right pair, right pair, right pair, right pair.";

INSTANTIATE_TEST_SUITE_P(
    Rolls, DescriptionToHoldTest,
    testing::Values(HeldCase{"FirstWords", "", kWords, kWords},
                    HeldCase{"NewWords", kOther, kWords, kWords},
                    HeldCase{"TheSameWordsAgain", kWords, kWords, kWords + " "},
                    HeldCase{"TheSameWordsAThirdTime", kWords + " ", kWords, kWords},
                    HeldCase{"NewWordsAfterARepeat", kOther + " ", kWords, kWords}),
    [](const ::testing::TestParamInfo<HeldCase>& row) { return std::string(row.param.name); });

} // namespace
