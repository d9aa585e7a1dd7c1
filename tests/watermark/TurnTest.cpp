// Turned marks: quarter turns move whole pixels, the turned mark's bounding box obeys the
// size rules and never leaves the inner area, tiling repeats that box, and each turned
// layer is prepared once.
#include "Fixtures.h"
#include "watermark/ComposeWatermark.h"
#include "watermark/Placement.h"
#include "watermark/Turn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace bildsiegel;
using namespace bildsiegel::test;

namespace {

using A = WatermarkAnchor;

WatermarkSettings Turned(int angleTenths, bool fit, A anchor, int marginPerMille = 0, bool shadow = false) {
    WatermarkSettings s = Settings(fit, anchor, shadow, 255);
    s.marginPerMille = marginPerMille;
    s.angleTenths = angleTenths;
    return s;
}

// `image` turned by hand: 900 counter-clockwise, -900 clockwise, 1800 half a turn.
Image TurnedByHand(const Image& image, int angleTenths) {
    const int w = image.width(), h = image.height();
    const bool sideways = angleTenths != 1800 && angleTenths != -1800;
    return MakeImage(sideways ? h : w, sideways ? w : h, image.hasAlpha(), [&](int x, int y) {
        if (angleTenths == 900)
            return PixelAt(image.view(), w - 1 - y, x);
        if (angleTenths == -900)
            return PixelAt(image.view(), y, h - 1 - x);
        return PixelAt(image.view(), w - 1 - x, h - 1 - y);
    });
}

// The rectangle of photo pixels the composition changed; empty when none.
struct Changed {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom inclusive
};
Changed ChangedPixels(const Image& before, const Image& after) {
    Changed c;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (!(PixelAt(before.view(), x, y) == PixelAt(after.view(), x, y))) {
                c.left = std::min(c.left, x);
                c.right = std::max(c.right, x);
                c.top = std::min(c.top, y);
                c.bottom = std::max(c.bottom, y);
            }
    return c;
}

}  // namespace

// A quarter or half turn is the picture turned by hand and laid upright: the same bytes,
// with or without shadow, at any anchor.
struct QuarterCase {
    const char* name;
    int angleTenths;
    bool shadow;
    A anchor;
};

class QuarterTurns : public ::testing::TestWithParam<QuarterCase> {};

TEST_P(QuarterTurns, AreThePictureTurnedByHand) {
    const QuarterCase& c = GetParam();
    const Image logo = Logo(31, 14);
    const Image photo = Gradient(90, 70);
    const WatermarkSettings turned = Turned(c.angleTenths, false, c.anchor, 30, c.shadow);
    WatermarkSettings upright = turned;
    upright.angleTenths = 0;
    EXPECT_TRUE(SamePixels(Compose(photo, logo, turned).view(), Compose(photo, TurnedByHand(logo, c.angleTenths), upright).view()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuarterTurns,
    ::testing::Values(QuarterCase{"Left", 900, false, A::TopRight}, QuarterCase{"Right", -900, true, A::BottomLeft},
                      QuarterCase{"Half", 1800, false, A::Center}, QuarterCase{"HalfTheOtherWay", -1800, true, A::MiddleRight}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(QuarterTurns, KeepAnOpaquePictureOnTheCopyPath) {
    WatermarkCache cache(Filled(30, 10, false, {1, 2, 3, 255}));
    const auto placed = cache.prepared({200, 100}, Turned(900, false, A::Center));
    EXPECT_EQ(placed->layer.size(), (Size{10, 30}));
    EXPECT_TRUE(placed->layer.copyPath());
}

// The turned mark's box is what is fitted and kept inside the margin: an opaque mark
// changes no pixel outside the inner area, and when fitted its box spans the inner area
// (or the size box) between two opposite edges.
struct InsideCase {
    const char* name;
    Size mark;
    Size photo;
    int angleTenths;
    bool fit;
    A anchor;
    int marginPerMille;
    Size layer;  // the turned box
};

class TurnedBox : public ::testing::TestWithParam<InsideCase> {};

TEST_P(TurnedBox, StaysInsideTheInnerArea) {
    const InsideCase& c = GetParam();
    const Image photo = Gradient(c.photo.width, c.photo.height);
    const WatermarkSettings settings = Turned(c.angleTenths, c.fit, c.anchor, c.marginPerMille);
    const Image mark = Filled(c.mark.width, c.mark.height, false, {250, 10, 10, 255});
    WatermarkCache cache(Image::copyOf(mark.view()));
    EXPECT_EQ(cache.prepared(c.photo, settings)->layer.size(), c.layer);

    const int m = MarginPixels(c.photo, c.marginPerMille);
    const Changed changed = ChangedPixels(photo, Compose(photo, mark, settings));
    ASSERT_GE(changed.right, 0);
    EXPECT_GE(changed.left, m);
    EXPECT_GE(changed.top, m);
    EXPECT_LT(changed.right, c.photo.width - m);
    EXPECT_LT(changed.bottom, c.photo.height - m);
    // The turned corners reach the box's edges (to within the last soft pixel).
    EXPECT_LE(changed.right - changed.left + 1, c.layer.width);
    EXPECT_GE(changed.right - changed.left + 1, c.layer.width - 2);
    EXPECT_GE(changed.bottom - changed.top + 1, c.layer.height - 2);
}

// 400 x 300 with a margin of 5 %: m = 15, inner 370 x 270.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnedBox,
    ::testing::Values(
        // 200 x 50 at 30 degrees: a box of 198.2 x 143.3, fitted to the inner width.
        InsideCase{"FittedAt30", {200, 50}, {400, 300}, 300, true, A::Center, 50, {370, 268}},
        InsideCase{"FittedAtMinus45InACorner", {100, 100}, {400, 300}, -450, true, A::BottomRight, 50, {270, 270}},
        InsideCase{"FittedAt135", {300, 40}, {400, 300}, 1350, true, A::TopLeft, 50, {270, 270}},
        // Unfitted, 360 x 60 turned by 60 degrees needs 232 x 342: reduced to the inner height.
        InsideCase{"UnfittedTooLargeReduced", {360, 60}, {400, 300}, 600, false, A::TopRight, 50, {183, 270}},
        // Small enough, it keeps its size: 40 x 20 at 17.5 degrees is 44.2 x 31.1.
        InsideCase{"UnfittedSmallKeepsItsSize", {40, 20}, {400, 300}, 175, false, A::BottomLeft, 50, {44, 31}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TurnedBox, BoxesAndDrawingMap) {
    const Extent box = TurnedExtent({200, 50}, 300);
    EXPECT_NEAR(box.width, 200 * std::cos(0.5236) + 50 * 0.5, 1e-3);
    EXPECT_NEAR(box.height, 200 * 0.5 + 50 * std::cos(0.5236), 1e-3);
    EXPECT_EQ(TurnedExtent({200, 50}, 900).width, 50.0);
    EXPECT_EQ(TurnedExtent({200, 50}, -1800).width, 200.0);
    // At 45 degrees the mark rises to the right: its right end lies above its left end.
    PlacedTurn placed;
    placed.layer = {100, 100};
    placed.mark = {100, 10};
    placed.angleTenths = 450;
    const Affine map = MarkToLayer(placed);
    const auto at = [&](double x, double y) { return std::pair{map.m11 * x + map.m21 * y + map.dx, map.m12 * x + map.m22 * y + map.dy}; };
    EXPECT_LT(at(100, 5).second, at(0, 5).second);
    EXPECT_GT(at(100, 5).first, at(0, 5).first);
    EXPECT_NEAR(at(50, 5).first, 50, 1e-9);  // the centre stays the centre
    EXPECT_NEAR(at(50, 5).second, 50, 1e-9);
}

// Tiling at 45 degrees repeats the turned box a margin apart: every copy's centre is the
// mark, and the corners of each box, outside the turned square, keep the photograph.
TEST(TurnedTiling, RepeatsTheTurnedBoxDiagonally) {
    const Image photo = Gradient(300, 200);
    const Image mark = Filled(20, 20, false, {250, 10, 10, 255});
    WatermarkSettings settings = Turned(450, false, A::Center, 50);
    settings.tile = true;
    WatermarkCache cache(Image::copyOf(mark.view()));
    const auto placed = cache.prepared(photo.size(), settings);
    // 20 x 20 at 45 degrees: a box of 28.3, 28 px; gap m = 10.
    ASSERT_EQ(placed->layer.size(), (Size{28, 28}));
    EXPECT_EQ(placed->tiles.step, (Size{38, 38}));
    EXPECT_GT(placed->tiles.count(), 30);
    const Image result = Compose(photo, mark, settings);
    int copies = 0;
    for (int j = placed->tiles.firstRow; j <= placed->tiles.lastRow; ++j)
        for (int i = placed->tiles.firstColumn; i <= placed->tiles.lastColumn; ++i) {
            const int left = placed->position.x + i * 38, top = placed->position.y + j * 38;
            const auto check = [&](int x, int y, bool marked) {
                if (x < 0 || y < 0 || x >= photo.width() || y >= photo.height())
                    return;
                EXPECT_EQ(PixelAt(result.view(), x, y) == PixelAt(photo.view(), x, y), !marked) << x << "," << y;
            };
            check(left + 14, top + 14, true);
            check(left + 14, top + 2, true);  // the square's top corner
            check(left + 1, top + 1, false);
            check(left + 26, top + 26, false);
            check(left + 26, top + 1, false);
            copies += left + 14 >= 0 && top + 14 >= 0 && left + 14 < 300 && top + 14 < 200;
        }
    EXPECT_GE(copies, 30);
}

// A turned layer is prepared once per photo size and angle: anchors and tiling share it;
// the opposite angle, with a box of the same size, has its own.
TEST(TurnedCache, PreparesOncePerSizeAndAngle) {
    WatermarkCache cache(Logo(300, 100));
    const auto first = cache.prepared({600, 400}, Turned(300, true, A::Center, 0, true));
    WatermarkSettings other = Turned(300, true, A::BottomLeft, 0, true);
    other.tile = true;
    EXPECT_EQ(cache.prepared({600, 400}, other)->layer.get(), first->layer.get());
    const auto opposite = cache.prepared({600, 400}, Turned(-300, true, A::Center, 0, true));
    EXPECT_EQ(opposite->layer.size(), first->layer.size());
    EXPECT_NE(opposite->layer.get(), first->layer.get());
    EXPECT_EQ(cache.heldLayers(), 2u);
    // The shadow falls around the turned mark: the layer is the turned box plus its margin.
    EXPECT_EQ(first->layer.get()->watermarkSize, PlacedWatermarkTurn({300, 100}, {600, 400}, Turned(300, true, A::Center)).layer);
    EXPECT_EQ(first->layer.width(), first->layer.get()->watermarkSize.width + 50);
}

// A mark drawn turned already (a text) is placed as it is, never turned again.
TEST(TurnedCache, PlacesADrawnTurnedMarkAsItIs) {
    const Image drawn = Logo(40, 30);
    WatermarkCache cache(Image::copyOf(drawn.view()));
    cache.setDrawnTurned(true);
    const auto placed = cache.prepared({400, 300}, Turned(300, false, A::Center));
    EXPECT_TRUE(SamePixels(placed->layer.view(), drawn.view()));
}

// A picture turned at an angle keeps its colours: a uniform mark's inside is its colour,
// its edge soft but never another colour.
TEST(TurnImage, KeepsColoursAndSoftensOnlyTheEdge) {
    const Image mark = Filled(40, 20, true, {200, 100, 50, 255});
    const Image turned = TurnImage(mark.view(), {44, 37}, 300);
    ASSERT_EQ(turned.size(), (Size{44, 37}));
    EXPECT_EQ(PixelAt(turned.view(), 22, 18), (Bgra{200, 100, 50, 255}));
    EXPECT_EQ(PixelAt(turned.view(), 0, 0).a, 0);
    int soft = 0;
    for (int y = 0; y < turned.height(); ++y)
        for (int x = 0; x < turned.width(); ++x) {
            const Bgra p = PixelAt(turned.view(), x, y);
            if (p.a == 0)
                continue;
            soft += p.a < 255;
            EXPECT_NEAR(p.b, 200, 1) << x << "," << y;
            EXPECT_NEAR(p.g, 100, 1);
            EXPECT_NEAR(p.r, 50, 1);
        }
    EXPECT_GT(soft, 0);
}
