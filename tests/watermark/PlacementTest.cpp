// Margin, size relative to the photograph, and tiling: sizes and positions are exact, the
// copies land where the rule puts them, and the defaults leave every pixel as it was.
#include "Fixtures.h"
#include "watermark/ComposeWatermark.h"
#include "watermark/Placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bildsiegel;
using namespace bildsiegel::test;

namespace {

using A = WatermarkAnchor;
using R = SizeReference;

WatermarkSettings Placement(bool fit, A anchor, int marginPerMille, int sizePercent = 100, R reference = R::Photo,
                            bool tile = false) {
    WatermarkSettings s = Settings(fit, anchor, false, 255);
    s.marginPerMille = marginPerMille;
    s.sizePercent = sizePercent;
    s.sizeReference = reference;
    s.tile = tile;
    return s;
}

}  // namespace

struct PlacementCase {
    const char* name;
    Size watermark;
    Size photo;
    WatermarkSettings settings;
    Size expectedSize;
    Point expectedPosition;
};

class PlacementRules : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementRules, SizesAndPlaces) {
    const PlacementCase& c = GetParam();
    WatermarkCache cache(Filled(c.watermark.width, c.watermark.height, false, {1, 2, 3, 255}));
    const auto placed = cache.prepared(c.photo, c.settings);
    EXPECT_EQ(placed->layer.size(), c.expectedSize);
    EXPECT_EQ(placed->position, c.expectedPosition);
    EXPECT_EQ(placed->tiles, TileRange{});
}

// 1000 x 800 with a margin of 2.5 %: m = 20, inner area 960 x 760.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementRules,
    ::testing::Values(
        PlacementCase{"MarginTopLeft", {200, 100}, {1000, 800}, Placement(false, A::TopLeft, 25), {200, 100}, {20, 20}},
        PlacementCase{"MarginTopCenter", {200, 100}, {1000, 800}, Placement(false, A::TopCenter, 25), {200, 100}, {400, 20}},
        PlacementCase{"MarginTopRight", {200, 100}, {1000, 800}, Placement(false, A::TopRight, 25), {200, 100}, {780, 20}},
        PlacementCase{"MarginMiddleLeft", {200, 100}, {1000, 800}, Placement(false, A::MiddleLeft, 25), {200, 100}, {20, 350}},
        PlacementCase{"MarginCenterUnmoved", {200, 100}, {1000, 800}, Placement(false, A::Center, 25), {200, 100}, {400, 350}},
        PlacementCase{"MarginMiddleRight", {200, 100}, {1000, 800}, Placement(false, A::MiddleRight, 25), {200, 100}, {780, 350}},
        PlacementCase{"MarginBottomLeft", {200, 100}, {1000, 800}, Placement(false, A::BottomLeft, 25), {200, 100}, {20, 680}},
        PlacementCase{"MarginBottomCenter", {200, 100}, {1000, 800}, Placement(false, A::BottomCenter, 25), {200, 100}, {400, 680}},
        PlacementCase{"MarginBottomRight", {200, 100}, {1000, 800}, Placement(false, A::BottomRight, 25), {200, 100}, {780, 680}},
        // Fitting fills the inner area, not the photograph.
        PlacementCase{"MarginFitFillsInnerArea", {200, 100}, {1000, 800}, Placement(true, A::BottomRight, 25), {960, 480}, {20, 300}},
        // 0.5 % of 700 is 3.5 px: the tie goes to the even 4.
        PlacementCase{"MarginRoundsHalfToEven", {100, 50}, {900, 700}, Placement(false, A::TopLeft, 5), {100, 50}, {4, 4}},
        // 40 % is beyond the 25 % allowed: 25 % of 800 is taken, m = 200.
        PlacementCase{"MarginAboveRangeIsClamped", {200, 100}, {1000, 800}, Placement(false, A::BottomRight, 400), {200, 100}, {600, 500}},
        // Without fitting only a watermark larger than the inner area is reduced into it.
        PlacementCase{"NoFitReducedIntoInnerArea", {950, 100}, {1000, 800}, Placement(false, A::Center, 50), {920, 97}, {40, 351}},
        PlacementCase{"NoFitIgnoresSize", {200, 100}, {1000, 800}, Placement(false, A::TopLeft, 0, 10, R::ShorterSide), {200, 100}, {0, 0}},
        // The size is measured on the photograph, not inside the margin: half of 1000 x 800
        // is 500 x 400, and the width limits.
        PlacementCase{"HalfOfThePhotoDespiteMargin", {200, 100}, {1000, 800}, Placement(true, A::BottomRight, 25, 50), {500, 250}, {480, 530}},
        // Margin 25 % (m = 200, inner 600 x 400): 30 % of the shorter side is still 240.
        PlacementCase{"ShorterSideWithQuarterMargin", {200, 100}, {1000, 800}, Placement(true, A::Center, 250, 30, R::ShorterSide), {240, 120}, {380, 340}},
        // 80 % of the photograph, 800 x 640, reaches into the margin: reduced to the inner
        // area, which then fits the mark.
        PlacementCase{"BoxReducedToInnerArea", {200, 100}, {1000, 800}, Placement(true, A::BottomRight, 250, 80), {600, 300}, {200, 300}},
        // A box of 480 x 480 limited to 480 x 400: the inner height limits a tall mark.
        PlacementCase{"InnerHeightLimitsATallMark", {100, 200}, {1000, 800}, Placement(true, A::TopLeft, 250, 60, R::ShorterSide), {200, 400}, {200, 200}},
        // 20 % of the shorter side is a box of 800 x 800 in both orientations.
        PlacementCase{"ShorterSideLandscape", {300, 100}, {6000, 4000}, Placement(true, A::Center, 0, 20, R::ShorterSide), {800, 267}, {2600, 1866}},
        PlacementCase{"ShorterSidePortrait", {300, 100}, {4000, 6000}, Placement(true, A::Center, 0, 20, R::ShorterSide), {800, 267}, {1600, 2866}},
        PlacementCase{"ShorterSideEnlarges", {30, 60}, {1000, 800}, Placement(true, A::TopRight, 25, 10, R::ShorterSide), {40, 80}, {940, 20}},
        // 1 % of 3 x 2 rounds to nothing; the box and the watermark stay at least 1 x 1.
        PlacementCase{"OnePercentOfATinyPhoto", {300, 100}, {3, 2}, Placement(true, A::Center, 0, 1), {1, 1}, {1, 0}},
        PlacementCase{"MarginOnAOnePixelPhoto", {5, 5}, {1, 1}, Placement(true, A::Center, 250, 1), {1, 1}, {0, 0}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PlacementRules, MarginNeverLeavesLessThanOnePixel) {
    EXPECT_EQ(MarginPixels({1000, 800}, 250), 200);
    EXPECT_EQ(MarginPixels({6, 1000}, 250), 2);  // 1.5 rounds to 2, the most that leaves 2 pixels
    EXPECT_EQ(MarginPixels({3, 3}, 250), 1);
    EXPECT_EQ(MarginPixels({2, 9}, 250), 0);
    EXPECT_EQ(MarginPixels({1000, 800}, -5), 0);
}

// A text mark's extent is fractional; it is rounded once, after fitting, and the layer
// drawn at that size goes through the same placement unchanged (so the engine does not
// resample a rendered text).
struct ExtentCase {
    const char* name;
    Extent mark;
    Size photo;
    WatermarkSettings settings;
    Size expected;
};

class PlacedExtents : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(PlacedExtents, RoundOnceAndPlaceAgainUnchanged) {
    const ExtentCase& c = GetParam();
    const PlacementArea area = PlacementOn(c.photo, c.settings);
    const Size placed = PlacedSize(area, c.mark);
    EXPECT_EQ(placed, c.expected);
    EXPECT_EQ(PlacedWatermarkSize(placed, c.photo, c.settings), placed);
}

// 1000 x 800 with a margin of 2.5 %: m = 20, inner area 960 x 760.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacedExtents,
    ::testing::Values(
        ExtentCase{"NaturalHalfRoundsToEven", {120.5, 40.5}, {1000, 800}, Placement(false, A::Center, 25), {120, 40}},
        ExtentCase{"NaturalNeverBelowOnePixel", {0.3, 0.2}, {1000, 800}, Placement(false, A::Center, 25), {1, 1}},
        // 965.0 x 100.0 is reduced into 960 wide: 100 * 960 / 965 = 99.48.
        // 960.4 rounds to the inner width: kept, not scaled down.
        ExtentCase{"NaturalKeptWhenItsPixelsFit", {960.4, 100.3}, {1000, 800}, Placement(false, A::Center, 25), {960, 100}},
        ExtentCase{"NaturalReducedIntoInnerArea", {965.0, 100.0}, {1000, 800}, Placement(false, A::Center, 25), {960, 99}},
        // 50 % of the photograph: a box of 500 x 400; 3.1 : 1 reaches its width.
        ExtentCase{"FittedToTheBoxWidth", {3.1, 1.0}, {1000, 800}, Placement(true, A::Center, 25, 50), {500, 161}},
        ExtentCase{"FittedToTheBoxHeight", {1.0, 3.0}, {1000, 800}, Placement(true, A::Center, 25, 50), {133, 400}},
        ExtentCase{"FittedWithinTheMargin", {200.2, 100.1}, {1000, 800}, Placement(true, A::Center, 25), {960, 480}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PlacedExtents, EmptyPhotoOrMarkPlacesNothing) {
    EXPECT_EQ(PlacedSize(PlacementOn({0, 800}, Placement(true, A::Center, 25)), {10.0, 10.0}), Size{});
    EXPECT_EQ(PlacedSize(PlacementOn({1000, 800}, Placement(true, A::Center, 25)), {0.0, 10.0}), Size{});
}

// The copies of a placed watermark, checked against rectangles worked out by hand: inside
// any of them the opaque watermark replaces the photograph (visibility 255), elsewhere the
// photograph is untouched.
struct TilingCase {
    const char* name;
    Size watermark;
    Size photo;
    WatermarkSettings settings;
    std::vector<int> columns;  // left edges of the copies
    std::vector<int> rows;     // top edges
    Size copy;
};

class Tiling : public ::testing::TestWithParam<TilingCase> {};

TEST_P(Tiling, CopiesCoverExactlyTheirRectangles) {
    const TilingCase& c = GetParam();
    const Bgra ink{9, 200, 77, 255};
    const Image photo = Gradient(c.photo.width, c.photo.height);
    const Image result = Compose(photo, Filled(c.watermark.width, c.watermark.height, false, ink), c.settings);
    for (int y = 0; y < c.photo.height; ++y)
        for (int x = 0; x < c.photo.width; ++x) {
            bool inside = false;
            for (int left : c.columns)
                for (int top : c.rows)
                    inside |= x >= left && x < left + c.copy.width && y >= top && y < top + c.copy.height;
            ASSERT_EQ(PixelAt(result.view(), x, y), inside ? ink : PixelAt(photo.view(), x, y)) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tiling,
    ::testing::Values(
        // m = 3 (5 % of 60), inner 94 x 54; the centred copy at (40, 25), steps of 23 and 13.
        TilingCase{"GapOfTheMargin", {20, 10}, {100, 60}, Placement(false, A::Center, 50, 100, R::Photo, true),
                   {-6, 17, 40, 63, 86}, {-1, 12, 25, 38, 51}, {20, 10}},
        TilingCase{"NoGapFromTheCorner", {7, 5}, {20, 12}, Placement(false, A::TopLeft, 0, 100, R::Photo, true),
                   {0, 7, 14}, {0, 5, 10}, {7, 5}},
        TilingCase{"BottomRightWithGap", {6, 4}, {25, 21}, Placement(false, A::BottomRight, 100, 100, R::Photo, true),
                   {1, 9, 17}, {-3, 3, 9, 15}, {6, 4}},
        // Larger than the photograph: reduced to 50 x 25, then repeated above and below.
        TilingCase{"PhotoSmallerThanWatermark", {200, 100}, {50, 30}, Placement(false, A::Center, 0, 100, R::Photo, true),
                   {0}, {-23, 2, 27}, {50, 25}},
        // Fitted into 25 x 25: 12.5 rows high rounds to the even 12.
        TilingCase{"SizedCopies", {40, 20}, {100, 100}, Placement(true, A::TopLeft, 0, 25, R::ShorterSide, true),
                   {0, 25, 50, 75}, {0, 12, 24, 36, 48, 60, 72, 84, 96}, {25, 12}}),
    [](const auto& test) { return std::string(test.param.name); });

// Tiled copies are blended one after another, each exactly like the single watermark, so
// with a shadow the later copies' halos lie over the earlier copies.
TEST(Tiling, ShadowedCopiesAreBlendedInOrderLikeSingleOnes) {
    const Image logo = Logo(30, 16);
    const Image photo = Gradient(150, 90);
    WatermarkSettings settings = Placement(false, A::Center, 20, 100, R::Photo, true);
    settings.shadow = true;
    settings.visibility = 180;
    const Image tiled = Compose(photo, logo, settings);

    WatermarkCache cache(Image::copyOf(logo.view()));
    const auto placed = cache.prepared(photo.size(), settings);
    Image expected = Image::copyOf(photo.view());
    int copies = 0;
    for (int j = placed->tiles.firstRow; j <= placed->tiles.lastRow; ++j)
        for (int i = placed->tiles.firstColumn; i <= placed->tiles.lastColumn; ++i, ++copies) {
            const Point at{placed->position.x + i * placed->tiles.step.width, placed->position.y + j * placed->tiles.step.height};
            BlendWatermark(expected.view(), PreparedWatermark{placed->layer, at}, settings.visibility);
        }
    // m = 2, steps of 32 and 18 from the centred copy at (60, 37): 5 columns, 5 rows.
    EXPECT_EQ(placed->tiles.step, (Size{32, 18}));
    EXPECT_EQ(copies, 5 * 5);
    EXPECT_TRUE(SamePixels(tiled.view(), expected.view()));
}

// One layer serves every copy, every anchor and the tiling switch; a margin or size
// change prepares anew only when it changes the watermark's size.
TEST(WatermarkCache, PreparesOncePerPlacedSize) {
    WatermarkCache cache(Logo(300, 100));
    const auto plain = cache.prepared({6000, 4000}, Placement(true, A::Center, 0, 20, R::ShorterSide));
    EXPECT_EQ(cache.prepared({4000, 6000}, Placement(true, A::BottomLeft, 0, 20, R::ShorterSide, true))->layer.get(),
              plain->layer.get());
    // A margin leaves a box of 20 % of the photograph as it is...
    EXPECT_EQ(cache.prepared({6000, 4000}, Placement(true, A::Center, 20, 20, R::ShorterSide))->layer.get(),
              plain->layer.get());
    // ...and reduces one that would reach into it.
    const auto margin = cache.prepared({6000, 4000}, Placement(true, A::Center, 20, 100, R::ShorterSide));
    EXPECT_NE(margin->layer.get(), plain->layer.get());
    EXPECT_EQ(cache.prepared({6000, 4000}, Placement(true, A::TopLeft, 20, 100, R::ShorterSide, true))->layer.get(),
              margin->layer.get());
    EXPECT_EQ(cache.heldLayers(), 2u);
    // Unfitted and small enough, the watermark keeps its size whatever the margin.
    const auto unfitted = cache.prepared({6000, 4000}, Placement(false, A::Center, 0));
    EXPECT_EQ(cache.prepared({6000, 4000}, Placement(false, A::Center, 250, 5))->layer.get(), unfitted->layer.get());
}

TEST(PlacedBounds, SpanEveryCopyOrTheOneLayer) {
    WatermarkCache cache(Logo(20, 10));
    const auto single = cache.prepared({100, 60}, Placement(false, A::Center, 50));
    EXPECT_EQ(PlacedBounds(*single).topLeft, (Point{40, 25}));
    EXPECT_EQ(PlacedBounds(*single).size, (Size{20, 10}));
    const auto tiled = cache.prepared({100, 60}, Placement(false, A::Center, 50, 100, R::Photo, true));
    EXPECT_EQ(PlacedBounds(*tiled).topLeft, (Point{-6, -1}));
    EXPECT_EQ(PlacedBounds(*tiled).size, (Size{4 * 23 + 20, 4 * 13 + 10}));
}

// With margin 0, size 100 % of the photograph and no tiling, the output is the one the
// program gave before these settings existed. The checksums were taken from that program
// over every anchor at visibility 150 and 255; the i386 build resamples with x87
// arithmetic and has checksums of its own.
struct DefaultsCase {
    Size photo;
    int logo;  // 0: 30 x 20 logo, 1: 200 x 40 logo (wider than the photos), 2: 17 x 13 opaque
    bool fit;
    bool shadow;
    std::uint64_t checksum;
};

class DefaultsUnchanged : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(DefaultsUnchanged, OnTheEngineFixtures) {
    const DefaultsCase& c = GetParam();
    const Image photo = Gradient(c.photo.width, c.photo.height);
    const Image logo = c.logo == 0   ? Logo(30, 20)
                       : c.logo == 1 ? Logo(200, 40)
                                     : MakeImage(17, 13, false, [](int x, int y) {
                                           return Bgra{std::uint8_t(x * 13), std::uint8_t(y * 17), 90, 255};
                                       });
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over all B, G, R, A bytes
    for (int a = 0; a < 9; ++a)
        for (int visibility : {150, 255}) {
            const Image result = Compose(photo, logo, Settings(c.fit, static_cast<A>(a), c.shadow, visibility));
            const ImageView view = result.view();
            for (int y = 0; y < view.height; ++y)
                for (int x = 0; x < 4 * view.width; ++x) {
                    hash ^= view.row(y)[x];
                    hash *= 1099511628211ull;
                }
        }
    EXPECT_EQ(hash, c.checksum);
}

#if defined(__i386__)
INSTANTIATE_TEST_SUITE_P(Fixtures, DefaultsUnchanged, ::testing::Values(
    DefaultsCase{{90, 70}, 0, false, false, 0x789acf1bc9886041ull},
    DefaultsCase{{90, 70}, 0, false, true, 0xd095721150eaacebull},
    DefaultsCase{{90, 70}, 0, true, false, 0xbf13d57f730bd034ull},
    DefaultsCase{{90, 70}, 0, true, true, 0xbd2c8e5b051f867aull},
    DefaultsCase{{90, 70}, 1, false, false, 0x76306325263f0a85ull},
    DefaultsCase{{90, 70}, 1, false, true, 0x27a51a8a392422a7ull},
    DefaultsCase{{90, 70}, 1, true, false, 0x76306325263f0a85ull},
    DefaultsCase{{90, 70}, 1, true, true, 0x27a51a8a392422a7ull},
    DefaultsCase{{90, 70}, 2, false, false, 0x7302c93da99187f8ull},
    DefaultsCase{{90, 70}, 2, false, true, 0x1510b7933eb81709ull},
    DefaultsCase{{90, 70}, 2, true, false, 0x4b393bd28ed3df24ull},
    DefaultsCase{{90, 70}, 2, true, true, 0x3a7fe926849c135dull},
    DefaultsCase{{61, 97}, 0, false, false, 0xbb91527eb76e76ebull},
    DefaultsCase{{61, 97}, 0, false, true, 0x12ff8d10a19bb934ull},
    DefaultsCase{{61, 97}, 0, true, false, 0x8c6b80b8b80ef2d8ull},
    DefaultsCase{{61, 97}, 0, true, true, 0xcd469819adead5dfull},
    DefaultsCase{{61, 97}, 1, false, false, 0xdb656eb64e316d60ull},
    DefaultsCase{{61, 97}, 1, false, true, 0xf21d4980cba6f6ceull},
    DefaultsCase{{61, 97}, 1, true, false, 0xdb656eb64e316d60ull},
    DefaultsCase{{61, 97}, 1, true, true, 0xf21d4980cba6f6ceull},
    DefaultsCase{{61, 97}, 2, false, false, 0x7f7a4a344bb932d9ull},
    DefaultsCase{{61, 97}, 2, false, true, 0x5222beac0ece99caull},
    DefaultsCase{{61, 97}, 2, true, false, 0x3680a4cb9cf09503ull},
    DefaultsCase{{61, 97}, 2, true, true, 0x1b74530c8195f543ull}));
#else
INSTANTIATE_TEST_SUITE_P(Fixtures, DefaultsUnchanged, ::testing::Values(
    DefaultsCase{{90, 70}, 0, false, false, 0x789acf1bc9886041ull},
    DefaultsCase{{90, 70}, 0, false, true, 0xbfe688c0ebf1e9afull},
    DefaultsCase{{90, 70}, 0, true, false, 0xbf13d57f730bd034ull},
    DefaultsCase{{90, 70}, 0, true, true, 0xe6fb522878e6717cull},
    DefaultsCase{{90, 70}, 1, false, false, 0xe80b1fda20c8e69eull},
    DefaultsCase{{90, 70}, 1, false, true, 0x57335d64096d3755ull},
    DefaultsCase{{90, 70}, 1, true, false, 0xe80b1fda20c8e69eull},
    DefaultsCase{{90, 70}, 1, true, true, 0x57335d64096d3755ull},
    DefaultsCase{{90, 70}, 2, false, false, 0x7302c93da99187f8ull},
    DefaultsCase{{90, 70}, 2, false, true, 0x1510b7933eb81709ull},
    DefaultsCase{{90, 70}, 2, true, false, 0x4b393bd28ed3df24ull},
    DefaultsCase{{90, 70}, 2, true, true, 0x864c374bf4f5cefdull},
    DefaultsCase{{61, 97}, 0, false, false, 0xbb91527eb76e76ebull},
    DefaultsCase{{61, 97}, 0, false, true, 0xe84370786c0855bcull},
    DefaultsCase{{61, 97}, 0, true, false, 0xb6d8b384af2b37dfull},
    DefaultsCase{{61, 97}, 0, true, true, 0x772a0257105d6a2cull},
    DefaultsCase{{61, 97}, 1, false, false, 0xdb656eb64e316d60ull},
    DefaultsCase{{61, 97}, 1, false, true, 0xb41b95db08d04deeull},
    DefaultsCase{{61, 97}, 1, true, false, 0xdb656eb64e316d60ull},
    DefaultsCase{{61, 97}, 1, true, true, 0xb41b95db08d04deeull},
    DefaultsCase{{61, 97}, 2, false, false, 0x7f7a4a344bb932d9ull},
    DefaultsCase{{61, 97}, 2, false, true, 0x5222beac0ece99caull},
    DefaultsCase{{61, 97}, 2, true, false, 0x3680a4cb9cf09503ull},
    DefaultsCase{{61, 97}, 2, true, true, 0x4935f8ebd9535a8full}));
#endif
