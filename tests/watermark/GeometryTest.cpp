// Fit and anchor rules: sizes and positions are exact.
#include "watermark/ComposeWatermark.h"

#include <gtest/gtest.h>

using namespace bildsiegel;

// One row of the table: the input sizes, the fit switch and anchor, and the exact size and
// top-left corner expected.
struct GeometryCase {
    const char* name;
    Size watermark;
    Size photo;
    bool fit;
    WatermarkAnchor anchor;
    Size expectedSize;
    Point expectedPosition;
};

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, FitsAndPlaces) {
    const GeometryCase& c = GetParam();
    // The fitted size then feeds AnchorPosition, so each case checks both steps in that order.
    const Size fitted = FittedWatermarkSize(c.watermark, c.photo, c.fit);
    EXPECT_EQ(fitted, c.expectedSize);
    EXPECT_EQ(AnchorPosition(c.anchor, c.photo, fitted), c.expectedPosition);
    // Whatever the case, the fitted watermark never exceeds the photograph in either direction.
    EXPECT_LE(fitted.width, c.photo.width);
    EXPECT_LE(fitted.height, c.photo.height);
}

using A = WatermarkAnchor;
// Worked values: 200 × 100 fitted to 1000 wide scales by 5 to 1000 × 500, centred at y = (800 −
// 500) / 2 = 150; 1200 × 300 reduced to 1000 wide gives 300 × 1000 / 1200 = 250 high at y = 275;
// heights of 2.5 and 7.5 round to the even 2 and 8; 1000 × 1 in 10 wide gives 0.01, raised to 1;
// centring 50 in 101 leaves 51 spare, 25 on the left and 26 on the right.
INSTANTIATE_TEST_SUITE_P(
    Cases, Geometry,
    ::testing::Values(
        GeometryCase{"FitWidens", {200, 100}, {1000, 800}, true, A::Center, {1000, 500}, {0, 150}},
        GeometryCase{"FitWidensBottomRight", {200, 100}, {1000, 800}, true, A::BottomRight, {1000, 500}, {0, 300}},
        GeometryCase{"NoFitCenter", {200, 100}, {1000, 800}, false, A::Center, {200, 100}, {400, 350}},
        GeometryCase{"NoFitBottomRight", {200, 100}, {1000, 800}, false, A::BottomRight, {200, 100}, {800, 700}},
        GeometryCase{"NoFitTopLeft", {200, 100}, {1000, 800}, false, A::TopLeft, {200, 100}, {0, 0}},
        GeometryCase{"NoFitTopRight", {200, 100}, {1000, 800}, false, A::TopRight, {200, 100}, {800, 0}},
        GeometryCase{"NoFitMiddleLeft", {200, 100}, {1000, 800}, false, A::MiddleLeft, {200, 100}, {0, 350}},
        GeometryCase{"NoFitBottomCenter", {200, 100}, {1000, 800}, false, A::BottomCenter, {200, 100}, {400, 700}},
        GeometryCase{"NoFitTooWideIsReduced", {1200, 300}, {1000, 800}, false, A::Center, {1000, 250}, {0, 275}},
        GeometryCase{"NoFitTooTallIsReduced", {100, 1600}, {1000, 800}, false, A::TopLeft, {50, 800}, {0, 0}},
        GeometryCase{"TieRoundsDownToEven", {4, 1}, {10, 10}, true, A::TopLeft, {10, 2}, {0, 0}},
        GeometryCase{"TieRoundsUpToEven", {4, 3}, {10, 10}, true, A::TopLeft, {10, 8}, {0, 0}},
        GeometryCase{"EqualRatiosFill", {50, 40}, {100, 80}, true, A::Center, {100, 80}, {0, 0}},
        GeometryCase{"ThinStaysAtLeastOne", {1000, 1}, {10, 10}, true, A::Center, {10, 1}, {0, 4}},
        GeometryCase{"OddSpareOnTheRight", {50, 10}, {101, 100}, false, A::Center, {50, 10}, {25, 45}},
        GeometryCase{"SameSizeFitOn", {640, 480}, {640, 480}, true, A::BottomRight, {640, 480}, {0, 0}},
        GeometryCase{"SameSizeFitOff", {640, 480}, {640, 480}, false, A::Center, {640, 480}, {0, 0}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Geometry, EveryAnchorPutsAPhotoSizedWatermarkAtOrigin) {
    // Casts every integer from 0 up to BottomRight to an anchor, so each enumerator in that range
    // is tried.
    for (int a = 0; a <= static_cast<int>(A::BottomRight); ++a)
        EXPECT_EQ(AnchorPosition(static_cast<A>(a), {640, 480}, {640, 480}), (Point{0, 0}));
}

TEST(Geometry, PlainCoordinatesPassThrough) {
    // A plain coordinate comes back as given, while kPosCenter yields the centring offset, (101 −
    // 50) / 2 = 25 with integer division.
    EXPECT_EQ(ResolvePositionCode(17, 1000, 200), 17);
    EXPECT_EQ(ResolvePositionCode(kPosCenter, 101, 50), 25);
}
