// The blend rule, the copy path and the flattening of photographs with transparency.
#include "Fixtures.h"
#include "watermark/ComposeWatermark.h"

#include <gtest/gtest.h>

using namespace bildsiegel;
using namespace bildsiegel::test;

namespace {

// Wraps an image as a layer at the given position, with the third member value-initialised.
PreparedWatermark LayerOf(Image image, Point position) {
    return {SharedLayer(std::move(image)), position, {}};
}

}  // namespace

// Grey levels go into all three channels. alpha is the layer's alpha and visibility is 0 to 255.
// The cases show the result as photo + floor((layer - photo) × min(alpha, visibility) / 256), with
// a layer without alpha weighted by visibility alone.
struct BlendCase {
    const char* name;
    std::uint8_t photo;
    std::uint8_t layer;
    std::uint8_t alpha;
    bool layerHasAlpha;
    int visibility;
    std::uint8_t expected;
};

class BlendRule : public ::testing::TestWithParam<BlendCase> {};

// Wide enough (11 pixels) that both the four-pixel path and the remainder run.
TEST_P(BlendRule, GivesTheFlooredValue) {
    const BlendCase& c = GetParam();
    // An opaque photo filled with one grey, covered completely by a layer of the same size at the
    // origin; only the middle row is checked.
    Image photo = Filled(11, 3, false, {c.photo, c.photo, c.photo, 255});
    const PreparedWatermark layer = LayerOf(Filled(11, 3, c.layerHasAlpha, {c.layer, c.layer, c.layer, c.alpha}), {0, 0});
    BlendWatermark(photo.view(), layer, c.visibility);
    for (int x = 0; x < 11; ++x)
        ASSERT_EQ(PixelAt(photo.view(), x, 1), (Bgra{c.expected, c.expected, c.expected, 255})) << "x=" << x;
}

// BlackOverWhite: 255 + floor(-255×150/256) = 255 - 150 = 105. OpaqueAlphaAtFullVisibilityBlends:
// floor(255×255/256) = 254, whereas a layer without alpha at 255 is copied and gives 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlendRule,
    ::testing::Values(BlendCase{"BlackOverWhite", 255, 0, 255, true, 150, 105},
                      BlendCase{"WhiteOverBlack", 0, 255, 255, true, 150, 149},
                      BlendCase{"NoAlphaBlackOverWhite", 255, 0, 255, false, 150, 105},
                      BlendCase{"NoAlphaWhiteOverBlack", 0, 255, 255, false, 150, 149},
                      BlendCase{"WeightIsTheSmallerNotTheProduct", 0, 255, 100, true, 150, 99},
                      BlendCase{"AlphaAboveVisibilityTakesVisibility", 0, 255, 200, true, 150, 149},
                      BlendCase{"NegativeDifferenceFloorsDown", 10, 9, 255, true, 1, 9},
                      BlendCase{"AlphaZeroAtFullVisibility", 77, 200, 0, true, 255, 77},
                      BlendCase{"VisibilityZero", 77, 200, 255, false, 0, 77},
                      BlendCase{"OpaqueAlphaAtFullVisibilityBlends", 0, 255, 255, true, 255, 254},
                      BlendCase{"NoAlphaAtFullVisibilityCopies", 0, 255, 255, false, 255, 255}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BlendWatermark, CopyPathReplacesExactlyAndOnlyInsideTheRectangle) {
    Image photo = Gradient(40, 30);
    const Image original = Image::copyOf(photo.view());
    // Every pixel differs by x and y, so a copy shifted by even one pixel would fail the
    // comparison.
    const Image logo = MakeImage(9, 7, false, [](int x, int y) { return Bgra{std::uint8_t(x * 20), std::uint8_t(y * 30), 7, 255}; });
    BlendWatermark(photo.view(), LayerOf(Image::copyOf(logo.view()), {5, 4}), 255);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The rectangle is the 9 × 7 logo placed at (5, 4).
            const bool inside = x >= 5 && x < 14 && y >= 4 && y < 11;
            ASSERT_EQ(PixelAt(photo.view(), x, y), inside ? PixelAt(logo.view(), x - 5, y - 4) : PixelAt(original.view(), x, y))
                << x << "," << y;
        }
}

TEST(BlendWatermark, LayerPartlyOffThePhotoIsClipped) {
    // A layer hanging over every edge: only the photograph's own pixels change, and no
    // write lands outside its rows (the guard bytes of a padded view stay untouched).
    const int width = 10, height = 8;
    // Each row carries 8 extra bytes past its 4 × width pixel bytes; all of them start as 0xAB and
    // must stay so.
    const std::int64_t stride = 4 * width + 8;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride * height), 0xAB);
    ImageView photo{buffer.data(), width, height, stride, false};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(photo, x, y, {0, 0, 0, 255});
    // The 30 × 30 layer at (-10, -10) reaches past every edge of the 10 × 8 photo. Opaque white
    // with alpha at visibility 255 blends to floor(255×255/256) = 254.
    BlendWatermark(photo, LayerOf(Filled(30, 30, true, {255, 255, 255, 255}), {-10, -10}), 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(PixelAt(photo, x, y), (Bgra{254, 254, 254, 255}));
        for (int pad = 4 * width; pad < stride; ++pad)
            ASSERT_EQ(photo.row(y)[pad], 0xAB);
    }
}

TEST(FlattenOverBackground, TransparencyTakesTheBackgroundAndOpaquePixelsStay) {
    Image photo = MakeImage(5, 1, true, [](int x, int) {
        // Alphas 255, 0, 128, 128 and 1. At alpha 1 each channel moves at most one step toward the
        // pixel, e.g. 200 gives 240 + floor(-40/256) = 239.
        const Bgra pixels[] = {{10, 20, 30, 255}, {10, 20, 30, 0}, {0, 0, 0, 128}, {255, 255, 255, 128}, {0, 100, 200, 1}};
        return pixels[x];
    });
    ImageView view = photo.view();
    // Flattening removes the alpha channel from the view itself, as checked next.
    FlattenOverBackground(view, {240, 240, 240});
    EXPECT_FALSE(view.hasAlpha);
    EXPECT_EQ(PixelAt(view, 0, 0), (Bgra{10, 20, 30, 255}));    // copied exactly
    EXPECT_EQ(PixelAt(view, 1, 0), (Bgra{240, 240, 240, 255}));  // background
    EXPECT_EQ(PixelAt(view, 2, 0), (Bgra{120, 120, 120, 255}));  // 240 + floor(-240*128/256)
    EXPECT_EQ(PixelAt(view, 3, 0), (Bgra{247, 247, 247, 255}));  // 240 + floor(15*128/256)
    EXPECT_EQ(PixelAt(view, 4, 0), (Bgra{239, 239, 239, 255}));  // floors toward minus infinity
}
