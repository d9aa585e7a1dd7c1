// The backing plate and the adaptive mark laid as a whole: the variant chosen for the
// photograph under it, with or without a plate, from a given or a derived dark variant.
#include "Fixtures.h"
#include "watermark/AdaptiveMark.h"
#include "watermark/BackingPlate.h"
#include "watermark/DarkVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace bildsiegel;
using namespace bildsiegel::test;

TEST(DrawPlate, FillsTheInsideAndRoundsTheCornersAlike) {
    const int radius = 12;
    const Image plate = DrawPlate({60, 30}, radius, {10, 20, 30}, 200);
    ASSERT_EQ(plate.size(), (Size{60, 30}));
    const ImageView view = plate.view();
    EXPECT_EQ(PixelAt(view, 30, 15), (Bgra{10, 20, 30, 200}));
    EXPECT_EQ(PixelAt(view, radius, 0).a, 200);  // the straight edge is crisp
    EXPECT_EQ(PixelAt(view, 0, radius).a, 200);
    EXPECT_EQ(PixelAt(view, 0, 0).a, 0);
    int missing = 0;  // coverage the corner lacks, in units of the opacity
    for (int y = 0; y < radius; ++y)
        for (int x = 0; x < radius; ++x) {
            const int a = PixelAt(view, x, y).a;
            ASSERT_EQ(PixelAt(view, 59 - x, y).a, a);
            ASSERT_EQ(PixelAt(view, x, 29 - y).a, a);
            ASSERT_EQ(PixelAt(view, 59 - x, 29 - y).a, a);
            ASSERT_EQ(PixelAt(view, y, x).a, a) << "the corner is symmetric about its diagonal";
            if (x > 0) {
                ASSERT_GE(a, PixelAt(view, x - 1, y).a) << "coverage rises toward the inside";
            }
            missing += 200 - a;
        }
    // The corner square less a quarter circle: (1 - pi / 4) r^2.
    EXPECT_NEAR(missing / 200.0, (1 - std::numbers::pi / 4) * radius * radius, 0.5);
    // Partly covered pixels exist: the edge is anti-aliased, not stepped.
    EXPECT_GT(PixelAt(view, 3, 3).a, 0);
    EXPECT_LT(PixelAt(view, 3, 3).a, 200);
}

TEST(DrawPlate, ClampsTheRadiusAndTakesNoneAsSquare) {
    const Image square = DrawPlate({7, 5}, 0, {1, 2, 3}, 255);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(PixelAt(square.view(), x, y).a, 255);
    // A radius beyond half the shorter side makes a pill, its middle column still full.
    const Image pill = DrawPlate({40, 10}, 99, {1, 2, 3}, 255);
    EXPECT_EQ(PixelAt(pill.view(), 20, 0).a, 255);
    EXPECT_EQ(PixelAt(pill.view(), 0, 0).a, 0);
    EXPECT_GT(PixelAt(pill.view(), 0, 5).a, 0);
}

TEST(PreparePlate, SurroundsTheMarkItselfByThePaddingAndFollowsTheVariant) {
    WatermarkSettings settings;
    settings.fitToPhoto = false;
    settings.anchor = WatermarkAnchor::BottomRight;
    settings.shadow = true;
    WatermarkCache cache(Filled(30, 10, true, {255, 255, 255, 255}));
    const auto mark = cache.prepared({200, 100}, settings);
    PlateStyle style;
    style.paddingPercent = 25;  // 2.5 pixels: rounded half to even, 2
    const PreparedWatermark light = PreparePlate(*mark, style, MarkVariant::Light);
    // The mark itself sits at its shadow's margin inside the layer.
    const Point markAt{mark->position.x + mark->layer.get()->margin, mark->position.y + mark->layer.get()->margin};
    EXPECT_EQ(light.position, (Point{markAt.x - 2, markAt.y - 2}));
    EXPECT_EQ(light.layer.size(), (Size{34, 14}));
    EXPECT_EQ(PixelAt(light.layer.view(), 17, 7), (Bgra{0, 0, 0, 128}));
    const PreparedWatermark dark = PreparePlate(*mark, style, MarkVariant::Dark);
    EXPECT_EQ(PixelAt(dark.layer.view(), 17, 7), (Bgra{255, 255, 255, 128}));
    style.opacity = 0;
    EXPECT_TRUE(PreparePlate(*mark, style, MarkVariant::Light).layer.empty());
}

TEST(PreparePlate, TiledPlatesReachOntoThePhotoFromCopiesJustOffIt) {
    WatermarkSettings settings;
    settings.fitToPhoto = false;
    settings.tile = true;
    settings.anchor = WatermarkAnchor::TopLeft;
    settings.marginPerMille = 20;  // 2 pixels of 100
    WatermarkCache cache(Filled(10, 10, true, {255, 255, 255, 255}));
    Image photo = Filled(100, 100, false, {128, 128, 128, 255});
    const auto mark = cache.prepared(photo.size(), settings);
    PlateStyle style;
    style.paddingPercent = 50;
    style.radiusPercent = 0;
    style.opacity = 255;
    BlendWatermark(photo.view(), PreparePlate(*mark, style, MarkVariant::Light), 255);
    // Copies 12 apart from (2, 2): each plate reaches 5 beyond its mark, so even the
    // photograph's first row and column lie under a plate, below the copy above it.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(PixelAt(photo.view(), i, 0).r, 0) << i;
        ASSERT_EQ(PixelAt(photo.view(), 0, i).r, 0) << i;
    }
}

namespace {

const Bgra kWhite{255, 255, 255, 255};

// A white logo with a soft edge and a hole, and its own dark file in a blue.
Image WhiteLogo() {
    return MakeImage(16, 8, true, [](int x, int y) {
        const bool hole = x >= 6 && x < 10 && y >= 3 && y < 5;
        return Bgra{255, 255, 255, std::uint8_t(hole ? 0 : x == 0 || x == 15 ? 100 : 255)};
    });
}
Image BlueLogo() {
    return MakeImage(16, 8, true, [](int x, int) { return Bgra{90, 20, 10, std::uint8_t(x == 0 ? 0 : 255)}; });
}

}  // namespace

struct AdaptCase {
    const char* name;
    Bgra photo;           // a = 0: half white, half black, with the mark over the white half
    bool givenDark;       // the blue logo as the dark file, else the derived one
    bool plate;
    MarkVariant expected;
};

class ComposeAdaptedOn : public ::testing::TestWithParam<AdaptCase> {};

// The photo is composed as the chosen variant alone would be (plate first), and that
// variant is the one with the higher contrast against what lies under the mark.
TEST_P(ComposeAdaptedOn, LaysTheVariantWithTheHigherContrast) {
    const AdaptCase& c = GetParam();
    const Image photo = c.photo.a == 0 ? MakeImage(64, 32, false,
                                                   [](int x, int) {
                                                       return x < 32 ? kWhite : Bgra{0, 0, 0, 255};
                                                   })
                                       : Filled(64, 32, false, c.photo);
    std::optional<PlateStyle> plate;
    if (c.plate)
        plate = PlateStyle{{20, 20, 20}, 160, 25, 30};
    AdaptiveMark mark(WhiteLogo(), c.givenDark ? BlueLogo() : Image(), true, plate);
    WatermarkSettings settings;
    settings.fitToPhoto = false;
    settings.anchor = c.photo.a == 0 ? WatermarkAnchor::MiddleLeft : WatermarkAnchor::BottomRight;
    settings.marginPerMille = 100;

    Image adapted = Image::copyOf(photo.view());
    ImageView view = adapted.view();
    const AdaptedPlacement placed = ComposeAdapted(view, mark, settings);
    EXPECT_EQ(placed.variant, c.expected);

    const LinearSums under = MeasureFootprint(photo.view(), *PlaceLightVariant(mark, photo.size(), settings));
    const double light = ContrastRatio(mark.luminance(MarkVariant::Light), under.luminance());
    const double dark = ContrastRatio(mark.luminance(MarkVariant::Dark), under.luminance());
    EXPECT_EQ(placed.variant, dark > light ? MarkVariant::Dark : MarkVariant::Light);

    Image expected = Image::copyOf(photo.view());
    WatermarkCache alone(c.expected == MarkVariant::Light   ? WhiteLogo()
                         : c.givenDark                      ? BlueLogo()
                                                            : DeriveDarkVariant(WhiteLogo().view()));
    const auto chosen = alone.prepared(photo.size(), settings);
    if (c.plate)
        BlendWatermark(expected.view(), PreparePlate(*chosen, *plate, c.expected), 255);
    BlendWatermark(expected.view(), *chosen, settings.visibility);
    EXPECT_TRUE(SamePixels(adapted.view(), expected.view()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeAdaptedOn,
    ::testing::Values(AdaptCase{"BrightDerived", {245, 245, 245, 255}, false, false, MarkVariant::Dark},
                      AdaptCase{"BrightGiven", {245, 245, 245, 255}, true, false, MarkVariant::Dark},
                      AdaptCase{"BrightDerivedOnPlate", {245, 245, 245, 255}, false, true, MarkVariant::Dark},
                      AdaptCase{"DarkDerived", {15, 25, 20, 255}, false, false, MarkVariant::Light},
                      AdaptCase{"DarkGivenOnPlate", {15, 25, 20, 255}, true, true, MarkVariant::Light},
                      AdaptCase{"MidGreyDerived", {118, 118, 118, 255}, false, false, MarkVariant::Dark},
                      AdaptCase{"DarkerGreyGiven", {100, 100, 100, 255}, true, false, MarkVariant::Light},
                      AdaptCase{"HalfBrightUnderTheMark", {0, 0, 0, 0}, false, false, MarkVariant::Dark},
                      AdaptCase{"HalfBrightGivenOnPlate", {0, 0, 0, 0}, true, true, MarkVariant::Dark}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ComposeAdapted, WithoutAdaptationOrPlateGivesExactlyTheFixedMark) {
    const Image photo = Gradient(50, 40);
    WatermarkSettings settings;
    settings.sizePercent = 40;
    settings.anchor = WatermarkAnchor::TopRight;
    settings.shadow = true;
    const Image fixed = Compose(photo, Logo(21, 9), settings);
    AdaptiveMark mark(Logo(21, 9), Image(), false);
    Image adapted = Image::copyOf(photo.view());
    ImageView view = adapted.view();
    EXPECT_EQ(ComposeAdapted(view, mark, settings).variant, MarkVariant::Light);
    EXPECT_TRUE(SamePixels(adapted.view(), fixed.view()));
}
