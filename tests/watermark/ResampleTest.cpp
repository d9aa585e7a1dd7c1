// Lanczos-3 resampling: flat stays flat, and transparent surroundings leave no fringe.
#include "Fixtures.h"
#include "watermark/LanczosResample.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace bildsiegel;
using namespace bildsiegel::test;

struct FlatCase {
    Size from;
    Size to;
    bool hasAlpha;
    Bgra colour;
};

class FlatStaysFlat : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FlatStaysFlat, EveryPixelKeepsTheColour) {
    const FlatCase& c = GetParam();
    const Image source = Filled(c.from.width, c.from.height, c.hasAlpha, c.colour);
    const Image result = ResampleLanczos3(source.view(), c.to);
    ASSERT_EQ(result.size(), c.to);
    EXPECT_EQ(result.hasAlpha(), c.hasAlpha);
    for (int y = 0; y < c.to.height; ++y)
        for (int x = 0; x < c.to.width; ++x)
            ASSERT_EQ(PixelAt(result.view(), x, y), c.colour) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlatStaysFlat,
                         ::testing::Values(FlatCase{{7, 5}, {53, 38}, false, {12, 200, 255, 255}},
                                           FlatCase{{7, 5}, {53, 38}, true, {12, 200, 255, 77}},
                                           FlatCase{{120, 90}, {13, 9}, true, {1, 128, 254, 255}},
                                           FlatCase{{120, 90}, {13, 9}, true, {90, 3, 250, 1}},
                                           FlatCase{{1, 1}, {9, 9}, true, {40, 50, 60, 200}},
                                           FlatCase{{300, 2}, {7, 1}, false, {0, 255, 9, 255}},
                                           FlatCase{{16, 16}, {16, 40}, true, {33, 66, 99, 160}}));

// A red square on fully transparent black, enlarged: straight-alpha filtering would pull
// the invisible black into the edge and darken it; on premultiplied alpha every pixel
// that shows at all stays red.
TEST(ResampleLanczos3, EnlargedLogoHasNoDarkFringe) {
    const Image logo = MakeImage(12, 12, true, [](int x, int y) {
        const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
        return inside ? Bgra{0, 0, 255, 255} : Bgra{0, 0, 0, 0};
    });
    const Image result = ResampleLanczos3(logo.view(), {75, 75});
    int edgePixels = 0;
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 75; ++x) {
            const Bgra p = PixelAt(result.view(), x, y);
            if (p.a < 16)
                continue;  // colour of (nearly) invisible pixels carries too little precision to judge
            edgePixels += p.a < 240;
            ASSERT_GE(p.r, 250) << x << "," << y << " alpha " << int(p.a);
            ASSERT_LE(p.b + p.g, 4) << x << "," << y;
        }
    EXPECT_GT(edgePixels, 0);  // the edge really is soft, so the check above saw it
}

TEST(ResampleLanczos3, ReductionAveragesStripes) {
    // Alternating black and white columns reduced by 4 become an even grey.
    const Image stripes = MakeImage(64, 8, false, [](int x, int) {
        const std::uint8_t v = x % 2 ? 255 : 0;
        return Bgra{v, v, v, 255};
    });
    const Image result = ResampleLanczos3(stripes.view(), {16, 2});
    for (int x = 2; x < 14; ++x)
        EXPECT_NEAR(PixelAt(result.view(), x, 0).g, 128, 2) << x;
}
