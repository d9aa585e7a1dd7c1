// Measuring luminance in linear light, the background under a placed mark, the choice of
// variant and the derived dark variant.
#include "Fixtures.h"
#include "watermark/DarkVariant.h"
#include "watermark/Luminance.h"
#include "watermark/MarkVariant.h"

#include <gtest/gtest.h>

#include <string>

using namespace bildsiegel;
using namespace bildsiegel::test;

struct LuminanceCase {
    const char* name;
    Bgr colour;
    double expected;
};

class RelativeLuminanceOf : public ::testing::TestWithParam<LuminanceCase> {};

TEST_P(RelativeLuminanceOf, FollowsTheSrgbCurveAndWeights) {
    const LuminanceCase& c = GetParam();
    EXPECT_NEAR(RelativeLuminance(c.colour.r, c.colour.g, c.colour.b), c.expected, 2e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeLuminanceOf,
    ::testing::Values(LuminanceCase{"Black", {0, 0, 0}, 0.0}, LuminanceCase{"White", {255, 255, 255}, 1.0},
                      LuminanceCase{"Red", {0, 0, 255}, 0.2126}, LuminanceCase{"Green", {0, 255, 0}, 0.7152},
                      LuminanceCase{"Blue", {255, 0, 0}, 0.0722},
                      // On the straight part of the curve: 10 / 255 / 12.92.
                      LuminanceCase{"NearBlackIsLinear", {10, 10, 10}, 0.0030353},
                      // ((118 / 255 + 0.055) / 1.055)^2.4
                      LuminanceCase{"MidGrey", {118, 118, 118}, 0.1811642}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ContrastRatio, RunsFromOneToTwentyOneEitherWayRound) {
    EXPECT_DOUBLE_EQ(ContrastRatio(1.0, 0.0), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0.0, 1.0), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0.3, 0.3), 1.0);
    // #767676 on white, the guidelines' own example of just passing 4.5:1.
    EXPECT_NEAR(ContrastRatio(RelativeLuminance(118, 118, 118), 1.0), 4.54, 0.005);
}

TEST(SrgbToLinear, RisesStrictlyFromZeroToOne) {
    EXPECT_EQ(kSrgbToLinear.front(), 0);
    EXPECT_EQ(kSrgbToLinear.back(), kLinearOne);
    for (std::size_t v = 1; v < kSrgbToLinear.size(); ++v)
        ASSERT_LT(kSrgbToLinear[v - 1], kSrgbToLinear[v]) << v;
}

namespace {

const Bgra kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// A photograph white on the left half and black on the right.
Image HalfBright(int width, int height) {
    return MakeImage(width, height, false, [&](int x, int) { return x < width / 2 ? kWhite : kBlack; });
}

PreparedWatermark At(Image layer, Point position, TileRange tiles = {}) {
    return {SharedLayer(std::move(layer)), position, tiles};
}

// Layers from PrepareFittedLayer carry their covered spans; these do too, so the tests
// run the span path the batch takes.
PreparedWatermark Fitted(const Image& mark, Point position, TileRange tiles = {}) {
    auto layer = std::make_shared<const WatermarkLayer>(PrepareFittedLayer(mark.view(), mark.size()));
    return {SharedLayer(layer), position, tiles};
}

}  // namespace

TEST(MeasureFootprint, ReadsOnlyThePixelsUnderTheMarkWeightedByItsAlpha) {
    const Image photo = HalfBright(20, 10);
    // Over the white half alone: white, whatever lies beside it.
    EXPECT_DOUBLE_EQ(MeasureFootprint(photo.view(), At(Filled(6, 4, false, kBlack), {2, 3})).luminance(), 1.0);
    EXPECT_DOUBLE_EQ(MeasureFootprint(photo.view(), At(Filled(6, 4, false, kBlack), {12, 3})).luminance(), 0.0);
    // Straddling the edge, opaque over white and at a third of that over black: 3/4 white.
    const Image straddling =
        MakeImage(8, 4, true, [](int x, int) { return Bgra{9, 9, 9, std::uint8_t(x < 4 ? 255 : 85)}; });
    const LinearSums sums = MeasureFootprint(photo.view(), Fitted(straddling, {6, 2}));
    EXPECT_EQ(sums.weight, 4u * (4 * 255 + 4 * 85));
    EXPECT_DOUBLE_EQ(sums.luminance(), 0.75);
    // A transparent part of the mark reads nothing: a logo opaque only on its left third.
    const Image logo = MakeImage(9, 4, true, [](int x, int) { return Bgra{0, 0, 0, std::uint8_t(x < 3 ? 255 : 0)}; });
    EXPECT_DOUBLE_EQ(MeasureFootprint(photo.view(), Fitted(logo, {7, 0})).luminance(), 1.0);
}

TEST(MeasureFootprint, CountsEveryTiledCopyOnlyWhereItLiesOnThePhoto) {
    const Image photo = Filled(10, 10, false, {40, 90, 200, 255});
    // 4 x 4 copies 6 apart from (-2, -2): columns 0..1 and 4..7 on the photo, rows alike.
    TileRange tiles;
    tiles.step = {6, 6};
    tiles.lastColumn = tiles.lastRow = 2;
    const LinearSums sums = MeasureFootprint(photo.view(), At(Filled(4, 4, false, kWhite), {-2, -2}, tiles));
    EXPECT_EQ(sums.weight, 36u * 255);
    EXPECT_NEAR(sums.luminance(), RelativeLuminance(200, 90, 40), 1e-12);
    // Wholly off the photograph: nothing measured, and the user's own variant stays.
    const LinearSums none = MeasureFootprint(photo.view(), At(Filled(4, 4, false, kWhite), {30, 2}));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(ChooseVariant(none, 1.0, 0.0), MarkVariant::Light);
}

TEST(AddFootprint, PartsInAnyOrderSumToTheWholePhoto) {
    const Image photo = Gradient(37, 29);
    TileRange tiles;
    tiles.step = {9, 7};
    tiles.firstColumn = tiles.firstRow = -1;
    tiles.lastColumn = tiles.lastRow = 4;
    const PreparedWatermark placed = Fitted(Logo(7, 5), {3, -2}, tiles);
    const LinearSums whole = MeasureFootprint(photo.view(), placed);
    ASSERT_FALSE(whole.empty());
    // Strips of uneven heights, as the decoder's row groups end at the photo's foot, and
    // tiles of rows cut into columns, as a decoder cropped to the mark hands them out.
    LinearSums strips, pieces;
    for (int top : {24, 16, 8, 0}) {
        const int height = std::min(8, photo.height() - top);
        ImageView strip = photo.view();
        strip.data = photo.view().row(top);
        strip.height = height;
        AddFootprint(strips, strip, {0, top}, placed);
        for (int left : {30, 0, 13}) {
            ImageView tile = strip;
            tile.data += 4 * left;
            tile.width = left == 0 ? 13 : left == 13 ? 17 : 7;
            AddFootprint(pieces, tile, {left, top}, placed);
        }
    }
    EXPECT_EQ(strips, whole);
    EXPECT_EQ(pieces, whole);
}

struct ChoiceCase {
    const char* name;
    Bgra under;       // the photograph under the footprint (HalfBright for a = 0)
    double light, dark;  // the variants' luminances
    MarkVariant expected;
};

class ChooseVariantUnder : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseVariantUnder, TakesTheHigherContrast) {
    const ChoiceCase& c = GetParam();
    const Image photo = c.under.a == 0 ? HalfBright(20, 10) : Filled(20, 10, false, c.under);
    const LinearSums under = MeasureFootprint(photo.view(), At(Filled(20, 10, false, kWhite), {0, 0}));
    const MarkVariant chosen = ChooseVariant(under, c.light, c.dark);
    EXPECT_EQ(chosen, c.expected);
    const double lightContrast = ContrastRatio(c.light, under.luminance());
    const double darkContrast = ContrastRatio(c.dark, under.luminance());
    EXPECT_GE(chosen == MarkVariant::Light ? lightContrast : darkContrast,
              chosen == MarkVariant::Light ? darkContrast : lightContrast);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseVariantUnder,
    ::testing::Values(ChoiceCase{"WhiteMarkOnBright", {250, 250, 250, 255}, 1.0, 0.0, MarkVariant::Dark},
                      ChoiceCase{"WhiteMarkOnDark", {20, 20, 20, 255}, 1.0, 0.0, MarkVariant::Light},
                      // #767676 lies just above the point where black and white contrast alike.
                      ChoiceCase{"WhiteMarkOnMidGrey", {118, 118, 118, 255}, 1.0, 0.0, MarkVariant::Dark},
                      ChoiceCase{"WhiteMarkOnDarkerGrey", {116, 116, 116, 255}, 1.0, 0.0, MarkVariant::Light},
                      ChoiceCase{"WhiteMarkOnHalfBright", {0, 0, 0, 0}, 1.0, 0.0, MarkVariant::Dark},
                      ChoiceCase{"BlackMarkOnDark", {20, 20, 20, 255}, 0.0, 1.0, MarkVariant::Dark},
                      ChoiceCase{"BlackMarkOnBright", {250, 250, 250, 255}, 0.0, 1.0, MarkVariant::Light},
                      ChoiceCase{"TieKeepsTheUsersOwn", {20, 200, 90, 255}, 0.2, 0.2, MarkVariant::Light}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(InvertLightness, TurnsLightnessOverAndKeepsHue) {
    EXPECT_EQ(InvertLightness({255, 255, 255}), (Bgr{0, 0, 0}));
    EXPECT_EQ(InvertLightness({0, 0, 0}), (Bgr{255, 255, 255}));
    // Greys stay grey and their order turns round.
    int previous = 256;
    for (int v = 0; v <= 255; v += 5) {
        const Bgr turned = InvertLightness({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
        ASSERT_EQ(turned.r, turned.g);
        ASSERT_EQ(turned.g, turned.b);
        ASSERT_LE(turned.r, previous) << v;
        previous = turned.r;
    }
    // An orange becomes a brown: red above green above blue, the luminance far down.
    const Bgr orange = InvertLightness({0, 140, 255});
    EXPECT_GT(orange.r, orange.g);
    EXPECT_GT(orange.g, orange.b);
    EXPECT_LT(RelativeLuminance(orange.r, orange.g, orange.b), 0.05);
    // A pale yellow is so light that its dark side has almost no room for colour.
    EXPECT_EQ(InvertLightness({170, 250, 255}), (Bgr{0, 0, 0}));
    // In-gamut colours come back where they were, give or take a step of rounding.
    for (const Bgr c : {Bgr{30, 60, 90}, Bgr{200, 180, 160}, Bgr{128, 128, 128}, Bgr{90, 140, 110}}) {
        const Bgr back = InvertLightness(InvertLightness(c));
        EXPECT_NEAR(back.b, c.b, 2);
        EXPECT_NEAR(back.g, c.g, 2);
        EXPECT_NEAR(back.r, c.r, 2);
    }
    // Saturated colours leave the gamut when turned; they come back clipped into it, not wrapped.
    const Bgr blue = InvertLightness({255, 0, 0});
    EXPECT_GT(blue.b, blue.r);
    EXPECT_GT(blue.b, blue.g);
}

TEST(DeriveDarkVariant, KeepsSizeAndAlphaAndTurnsEachColour) {
    const Image logo = Logo(12, 5);
    const Image dark = DeriveDarkVariant(logo.view());
    ASSERT_EQ(dark.size(), logo.size());
    EXPECT_TRUE(dark.hasAlpha());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x) {
            const Bgra from = PixelAt(logo.view(), x, y), to = PixelAt(dark.view(), x, y);
            ASSERT_EQ(to.a, from.a);
            ASSERT_EQ((Bgr{to.b, to.g, to.r}), InvertLightness({from.b, from.g, from.r}));
        }
    // A white mark's dark variant is black, and its luminance the other end of the scale.
    const Image white = Filled(4, 4, true, {255, 255, 255, 200});
    EXPECT_DOUBLE_EQ(MeasureMark(white.view()).luminance(), 1.0);
    EXPECT_DOUBLE_EQ(MeasureMark(DeriveDarkVariant(white.view()).view()).luminance(), 0.0);
    EXPECT_TRUE(DeriveDarkVariant(ImageView{}).empty());
}
