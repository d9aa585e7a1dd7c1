// The soft shadow: margin, mask threshold, combination rules and where it is drawn.
#include "Fixtures.h"
#include "watermark/ComposeWatermark.h"
#include "watermark/SoftShadow.h"
#include "watermark/WatermarkLayer.h"

#include <gtest/gtest.h>

using namespace bildsiegel;
using namespace bildsiegel::test;


TEST(SoftShadow, EnlargesByTheMarginAndMovesUpAndLeft) {
    const Image logo = Filled(60, 40, false, {1, 2, 3, 255});
    const PreparedWatermark prepared = PrepareWatermark(logo.view(), {200, 100}, Settings(false, WatermarkAnchor::Center, true, 150));
    EXPECT_EQ(prepared.layer.size(), (Size{110, 90}));
    EXPECT_EQ(prepared.position, (Point{70 - 25, 30 - 25}));
    EXPECT_FALSE(prepared.layer.copyPath());  // the shadow brings an alpha channel
    EXPECT_EQ(PixelAt(prepared.layer.view(), 55, 45), (Bgra{1, 2, 3, 255}));  // the watermark itself
    EXPECT_EQ(PixelAt(prepared.layer.view(), 24, 45), (Bgra{0, 0, 0, PixelAt(prepared.layer.view(), 24, 45).a}));
    EXPECT_GT(PixelAt(prepared.layer.view(), 24, 45).a, 50);                  // dark just outside
    EXPECT_GT(PixelAt(prepared.layer.view(), 0, 45).a, 0);                    // the halo reaches the margin's end
}

TEST(SoftShadow, AlphaBelowThresholdTurnsIntoShadowColour) {
    const Image faint = Filled(30, 20, true, {255, 255, 255, 49});
    const Image layer = AddSoftShadow(faint.view());
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x) {
            const Bgra p = PixelAt(layer.view(), x, y);
            ASSERT_EQ(p.b + p.g + p.r, 0) << x << "," << y;
        }
    EXPECT_GT(PixelAt(layer.view(), 40, 35).a, 0);
}

TEST(SoftShadow, PartialCoverageIsMixedOverTheShadow) {
    // Far inside a flat area the blurred alpha equals the alpha: m = s = 128, colour 200.
    // t = floor(200 * 127/255) = 99, colour = floor((200*128 + 99*127)/255) = 149,
    // alpha = floor((128*255 + 128*127)/255) = 191.
    const Image half = Filled(120, 120, true, {200, 200, 200, 128});
    const Image layer = AddSoftShadow(half.view());
    EXPECT_EQ(PixelAt(layer.view(), 85, 85), (Bgra{149, 149, 149, 191}));
}

// An opaque watermark hides its own shadow: inside its rectangle shadow on and off agree.
struct OpaqueCase {
    const char* name;
    bool hasAlpha;
    bool fit;
    int visibility;
};
class OpaqueWatermark : public ::testing::TestWithParam<OpaqueCase> {};

TEST_P(OpaqueWatermark, InsideItsRectangleTheShadowChangesNothing) {
    const OpaqueCase& c = GetParam();
    const Image photo = Gradient(160, 120);
    const Image logo = MakeImage(40, 30, c.hasAlpha, [](int x, int y) { return Bgra{std::uint8_t(6 * x), std::uint8_t(8 * y), 90, 255}; });
    const Image off = Compose(photo, logo, Settings(c.fit, WatermarkAnchor::BottomCenter, false, c.visibility));
    const Image on = Compose(photo, logo, Settings(c.fit, WatermarkAnchor::BottomCenter, true, c.visibility));
    const Size size = FittedWatermarkSize(logo.size(), photo.size(), c.fit);
    const Point at = AnchorPosition(WatermarkAnchor::BottomCenter, photo.size(), size);
    bool halo = false;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const bool inside = x >= at.x && x < at.x + size.width && y >= at.y && y < at.y + size.height;
            if (inside)
                ASSERT_EQ(PixelAt(on.view(), x, y), PixelAt(off.view(), x, y)) << x << "," << y;
            else
                halo |= !(PixelAt(on.view(), x, y) == PixelAt(off.view(), x, y));
        }
    EXPECT_EQ(halo, size != photo.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, OpaqueWatermark,
                         ::testing::Values(OpaqueCase{"AlphaChannelAt150", true, false, 150},
                                           OpaqueCase{"NoAlphaAt150", false, false, 150},
                                           OpaqueCase{"NoAlphaAt254", false, false, 254},
                                           OpaqueCase{"FittedAt200", true, true, 200}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SoftShadow, AtTopLeftShowsOnlyRightAndBelow) {
    const Image photo = Filled(120, 90, false, {255, 255, 255, 255});
    const Image logo = Filled(40, 30, true, {255, 255, 255, 255});  // white on white: only the shadow shows
    const Image result = Compose(photo, logo, Settings(false, WatermarkAnchor::TopLeft, true, 255));
    bool right = false, below = false;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            if (PixelAt(result.view(), x, y).g == 255)
                continue;
            ASSERT_TRUE(x < 40 + 25 && y < 30 + 25) << "beyond the margin at " << x << "," << y;
            right |= x >= 40 && y < 30;
            below |= y >= 30 && x < 40;
        }
    EXPECT_TRUE(right);
    EXPECT_TRUE(below);
}

TEST(SoftShadow, PhotoSizedWatermarkCastsShadowOnlyThroughItsHoles) {
    // Opaque except a transparent window in the middle: the halo beyond the edges is cut
    // off, and inside the window the shadow of the surrounding frame shows.
    const Image photo = Filled(100, 80, false, {255, 255, 255, 255});
    const Image logo = MakeImage(100, 80, true, [](int x, int y) {
        const bool window = x >= 30 && x < 70 && y >= 20 && y < 60;
        return window ? Bgra{255, 255, 255, 0} : Bgra{255, 255, 255, 255};
    });
    const Image off = Compose(photo, logo, Settings(true, WatermarkAnchor::Center, false, 200));
    const Image on = Compose(photo, logo, Settings(true, WatermarkAnchor::Center, true, 200));
    EXPECT_EQ(on.size(), photo.size());
    EXPECT_EQ(PixelAt(on.view(), 10, 10), PixelAt(off.view(), 10, 10));
    EXPECT_EQ(PixelAt(off.view(), 31, 40), (Bgra{255, 255, 255, 255}));
    EXPECT_LT(PixelAt(on.view(), 31, 40).g, 200);  // darkened near the window's edge
}

// The shadowed layer made from the watermark's rows, resampled twice over, is the one made
// from the fitted layer held whole: a batch with shadow does not hold both.
struct RowsCase {
    const char* name;
    Size watermark;
    bool hasAlpha;
    Size fitted;
};
class ShadowFromRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(ShadowFromRows, EqualsTheShadowOfTheFittedLayer) {
    const RowsCase& c = GetParam();
    const Image logo = c.hasAlpha ? Logo(c.watermark.width, c.watermark.height)
                                  : MakeImage(c.watermark.width, c.watermark.height, false, [](int x, int y) {
                                        return Bgra{std::uint8_t(7 * x), std::uint8_t(5 * y), 60, 255};
                                    });
    const WatermarkLayer whole = AddShadowToLayer(PrepareFittedLayer(logo.view(), c.fitted));
    const WatermarkLayer rows = PrepareShadowedLayer(logo.view(), c.fitted);
    ASSERT_EQ(rows.image.size(), whole.image.size());
    EXPECT_TRUE(SamePixels(rows.image.view(), whole.image.view()));
    EXPECT_EQ(rows.watermarkSize, whole.watermarkSize);
    EXPECT_EQ(rows.margin, whole.margin);
    EXPECT_EQ(rows.covered, whole.covered);
    EXPECT_EQ(rows.copyPath, whole.copyPath);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ShadowFromRows,
    ::testing::Values(RowsCase{"enlarged", {40, 30}, true, {170, 96}}, RowsCase{"reduced", {90, 60}, true, {31, 23}},
                      RowsCase{"same_size", {40, 30}, true, {40, 30}}, RowsCase{"opaque_enlarged", {40, 30}, false, {121, 77}},
                      RowsCase{"opaque_same_size", {40, 30}, false, {40, 30}}),
    [](const auto& test) { return std::string(test.param.name); });
