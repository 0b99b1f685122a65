/*
 * Pins the arithmetic that turns a screen's dpi into window and font sizes. The window factor
 * stays 1 below 144 dpi and is dpi / 96 from there, up to 960. The font follows the dpi without
 * that threshold: at 120 dpi the board keeps its 256 pixels, but the font goes from 11 to 14.
 */
#include "scale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct ScaleCase {
    double dotsPerInch;
    double factor;
    int board;      // the client area's 256 design pixels
    int fontPixels; // the form's 11-pixel font designed at 96 dpi
};

class ScaleRuleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleRuleTest, KeepsPlainPixelsBelow144DpiAndGrowsTheWholeWindowFromThere) {
    const ScaleCase& c = GetParam();
    const double factor = vcl::ScaleFactor(c.dotsPerInch);
    EXPECT_DOUBLE_EQ(factor, c.factor);
    EXPECT_EQ(vcl::Scaled(256, factor), c.board);
    // FontPixels takes the dpi, not the factor, and gives a positive size for the negative height:
    // 11 * 144 / 96 = 16.5 becomes 17.
    EXPECT_EQ(vcl::FontPixels(-11, 96, c.dotsPerInch), c.fontPixels);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScaleRuleTest,
    ::testing::Values(ScaleCase{96, 1.0, 256, 11}, ScaleCase{120, 1.0, 256, 14},
                      ScaleCase{143, 1.0, 256, 16}, ScaleCase{144, 1.5, 384, 17},
                      ScaleCase{168, 1.75, 448, 19}, ScaleCase{192, 2.0, 512, 22},
                      ScaleCase{288, 3.0, 768, 33}, ScaleCase{960, 10.0, 2560, 110}));

// A dpi no screen has counts as 96: the window keeps its design size and a
// readable 11-pixel font.
INSTANTIATE_TEST_SUITE_P(
    BrokenSettings, ScaleRuleTest,
    ::testing::Values(ScaleCase{0, 1.0, 256, 11}, ScaleCase{1, 1.0, 256, 11},
                      ScaleCase{47, 1.0, 256, 11}, ScaleCase{961, 1.0, 256, 11},
                      ScaleCase{10000, 1.0, 256, 11}, ScaleCase{2147483647.0, 1.0, 256, 11},
                      ScaleCase{1e6, 1.0, 256, 11}, ScaleCase{-96, 1.0, 256, 11},
                      ScaleCase{std::numeric_limits<double>::quiet_NaN(), 1.0, 256, 11},
                      ScaleCase{std::numeric_limits<double>::infinity(), 1.0, 256, 11}));

TEST(FontPixelsTest, NeverBelowOnePixel) {
    EXPECT_EQ(vcl::FontPixels(0, 96, 96), 1);
    // 1 * 48 / 192 is 0.25, which plain rounding would turn into 0.
    EXPECT_EQ(vcl::FontPixels(-1, 192, 48), 1);
}

TEST(ScaledTest, RoundsToTheNearestPixel) {
    EXPECT_EQ(vcl::Scaled(8, 1.75), 14);
    EXPECT_EQ(vcl::Scaled(1, 1.5), 2);
    EXPECT_EQ(vcl::Scaled(3, 1.25), 4);
    // -4.5 goes to -5: halves round away from zero.
    EXPECT_EQ(vcl::Scaled(-3, 1.5), -5);
}

TEST(ScaledTest, StaysWithinIntForTheLargestFactor) {
    // Ten times either limit doesn't fit an int, so the result must stop at the limit.
    EXPECT_EQ(vcl::Scaled(std::numeric_limits<int>::max(), 10.0), std::numeric_limits<int>::max());
    EXPECT_EQ(vcl::Scaled(std::numeric_limits<int>::min(), 10.0), std::numeric_limits<int>::min());
}

} // namespace
