#include "scale.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(vcl::FontPixels(-11, 96, c.dotsPerInch), c.fontPixels);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScaleRuleTest,
    ::testing::Values(ScaleCase{96, 1.0, 256, 11}, ScaleCase{120, 1.0, 256, 14},
                      ScaleCase{143, 1.0, 256, 16}, ScaleCase{144, 1.5, 384, 17},
                      ScaleCase{168, 1.75, 448, 19}, ScaleCase{192, 2.0, 512, 22},
                      ScaleCase{288, 3.0, 768, 33}));

TEST(ScaledTest, RoundsToTheNearestPixel) {
    EXPECT_EQ(vcl::Scaled(8, 1.75), 14);
    EXPECT_EQ(vcl::Scaled(1, 1.5), 2);
    EXPECT_EQ(vcl::Scaled(3, 1.25), 4);
    EXPECT_EQ(vcl::Scaled(-3, 1.5), -5);
}

} // namespace
