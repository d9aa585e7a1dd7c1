// The whole recipe: invariants over many settings, and the cache that carries the
// prepared layer from one photograph to the next.
#include "Fixtures.h"
#include "watermark/ComposeWatermark.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace bildsiegel;
using namespace bildsiegel::test;

using A = WatermarkAnchor;

struct InvariantCase {
    bool fit;
    A anchor;
    bool shadow;
    Size logo;
};

class ComposeInvariants : public ::testing::TestWithParam<InvariantCase> {};

TEST_P(ComposeInvariants, VisibilityZeroLeavesThePhoto) {
    const InvariantCase& c = GetParam();
    const Image photo = Gradient(90, 70);
    const Image result = Compose(photo, Logo(c.logo.width, c.logo.height), Settings(c.fit, c.anchor, c.shadow, 0));
    EXPECT_TRUE(SamePixels(result.view(), photo.view()));
}

TEST_P(ComposeInvariants, TransparentWatermarkLeavesThePhoto) {
    const InvariantCase& c = GetParam();  // nor does it cast a shadow
    const Image photo = Gradient(90, 70);
    const Image result =
        Compose(photo, Filled(c.logo.width, c.logo.height, true, {255, 0, 255, 0}), Settings(c.fit, c.anchor, c.shadow, 255));
    EXPECT_TRUE(SamePixels(result.view(), photo.view()));
}

// The photograph sits in a padded buffer with guard bytes around it; whatever the settings,
// the watermark and its shadow stay inside the photograph's own pixels.
TEST_P(ComposeInvariants, NeverWritesOutsideThePhoto) {
    const InvariantCase& c = GetParam();
    const int width = 90, height = 70, guardRows = 2;
    const std::int64_t stride = 4 * width + 12;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride * (height + 2 * guardRows)), 0x5A);
    ImageView photo{buffer.data() + guardRows * stride, width, height, stride, false};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(photo, x, y, {0, 0, 0, 255});
    WatermarkCache cache(Logo(c.logo.width, c.logo.height));
    ComposeWatermark(photo, cache, Settings(c.fit, c.anchor, c.shadow, 255));
    EXPECT_EQ(photo.size(), (Size{width, height}));
    bool changed = false;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(buffer.size()); ++i) {
        const std::int64_t row = i / stride - guardRows, column = i % stride;
        if (row >= 0 && row < height && column < 4 * width)
            changed |= buffer[i] != (column % 4 == 3 ? 255 : 0);
        else
            ASSERT_EQ(buffer[i], 0x5A) << "guard byte " << i;
    }
    EXPECT_TRUE(changed);
}

INSTANTIATE_TEST_SUITE_P(Settings, ComposeInvariants,
                         ::testing::Values(InvariantCase{true, A::Center, false, {30, 20}},
                                           InvariantCase{true, A::BottomRight, true, {30, 20}},
                                           InvariantCase{false, A::TopLeft, true, {30, 20}},
                                           InvariantCase{false, A::BottomRight, true, {30, 20}},
                                           InvariantCase{false, A::MiddleRight, false, {300, 40}},
                                           InvariantCase{false, A::TopCenter, true, {500, 900}},
                                           InvariantCase{true, A::Center, true, {90, 70}}));

TEST(ComposeWatermark, SameSizeOpaqueWatermarkReplacesThePhotoExactly) {
    // Not resampled (fit is on but the sizes agree) and copied at visibility 255.
    Image photo = Gradient(64, 48);
    const Image logo = MakeImage(64, 48, false, [](int x, int y) { return Bgra{std::uint8_t(y), std::uint8_t(x * 3), 200, 255}; });
    ImageView view = photo.view();
    WatermarkCache cache(Image::copyOf(logo.view()));
    ComposeWatermark(view, cache, Settings(true, A::BottomRight, false, 255));
    EXPECT_TRUE(SamePixels(view, logo.view()));
}

TEST(ComposeWatermark, PhotoWithTransparencyEndsOpaque) {
    Image photo = Filled(20, 10, true, {0, 0, 0, 0});
    ImageView view = photo.view();
    WatermarkCache cache(Image{});  // an empty watermark only flattens
    ComposeWatermark(view, cache, Settings(true, A::Center, true, 150));
    EXPECT_FALSE(view.hasAlpha);
    EXPECT_EQ(PixelAt(view, 7, 3), (Bgra{240, 240, 240, 255}));
}

TEST(ComposeWatermark, EmptyPhotoIsANoOp) {
    ImageView empty;
    WatermarkCache cache(Logo(10, 10));
    ComposeWatermark(empty, cache, Settings(true, A::Center, true, 150));
    EXPECT_TRUE(PrepareWatermark(ImageView{}, {100, 100}, Settings(true, A::Center, true, 150)).layer.empty());
}

TEST(WatermarkCache, ReusesTheLayerPerSizeAndIgnoresVisibility) {
    WatermarkCache cache(Logo(40, 20), 2);
    const auto first = cache.prepared({400, 300}, Settings(true, A::Center, true, 150));
    EXPECT_EQ(cache.prepared({400, 300}, Settings(true, A::Center, true, 10))->layer.get(), first->layer.get());
    const auto otherSize = cache.prepared({300, 400}, Settings(true, A::Center, true, 150));
    EXPECT_NE(otherSize->layer.get(), first->layer.get());
    EXPECT_NE(cache.prepared({400, 300}, Settings(true, A::Center, false, 150))->layer.get(), first->layer.get());  // shadow is part of the key
    // Capacity 2: the first entry has been pushed out and is prepared anew.
    EXPECT_NE(cache.prepared({400, 300}, Settings(true, A::Center, true, 150))->layer.get(), first->layer.get());
}

// Swaps blue and red, and counts the pixels it was given.
class SwapBlueRed : public ColourConversion {
public:
    explicit SwapBlueRed(std::string key) : key_(std::move(key)) {}
    const std::string& key() const override { return key_; }
    void convert(const ImageView& pixels) const override {
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                std::swap(pixels.row(y)[4 * x], pixels.row(y)[4 * x + 2]);
        converted += std::int64_t(pixels.width) * pixels.height;
    }
    mutable std::int64_t converted = 0;

private:
    std::string key_;
};

// The watermark is converted once per profile, whatever the sizes and shadows asked for;
// its layers are kept apart from the unconverted ones, which stay as they were.
TEST(WatermarkCache, ConvertsTheWatermarkOncePerProfile) {
    const Image logo = Filled(8, 4, false, Bgra{10, 20, 200, 255});
    WatermarkCache cache(Image::copyOf(logo.view()));
    SwapBlueRed wide("wide"), other("other");
    const auto plain = cache.prepared({80, 40}, Settings(false, A::TopLeft, false, 255));
    const auto converted = cache.prepared({80, 40}, Settings(false, A::TopLeft, false, 255), &wide);
    cache.prepared({60, 60}, Settings(true, A::TopLeft, true, 255), &wide);
    EXPECT_EQ(wide.converted, 8 * 4);
    EXPECT_NE(converted->layer.get(), plain->layer.get());
    EXPECT_EQ(PixelAt(plain->layer.view(), 0, 0), (Bgra{10, 20, 200, 255}));
    EXPECT_EQ(PixelAt(converted->layer.view(), 0, 0), (Bgra{200, 20, 10, 255}));
    cache.prepared({80, 40}, Settings(false, A::TopLeft, false, 255), &other);
    EXPECT_EQ(other.converted, 8 * 4);
}

// Every anchor shares one layer per (size, fit, shadow) and is placed as a layer prepared
// on its own for that anchor would be.
TEST(WatermarkCache, AnchorsShareTheLayerAndArePlacedEach) {
    const Image logo = Logo(40, 20);
    for (const bool fit : {false, true})
        for (const bool shadow : {false, true}) {
            SCOPED_TRACE(testing::Message() << "fit " << fit << " shadow " << shadow);
            WatermarkCache cache(Image::copyOf(logo.view()));
            const Size photo{301, 150};
            const WatermarkLayer* shared = nullptr;
            for (int a = 0; a < 9; ++a) {
                const auto anchor = static_cast<A>(a);
                const auto cached = cache.prepared(photo, Settings(fit, anchor, shadow, 150));
                const PreparedWatermark alone = PrepareWatermark(logo.view(), photo, Settings(fit, anchor, shadow, 150));
                if (!shared)
                    shared = cached->layer.get();
                EXPECT_EQ(cached->layer.get(), shared) << "anchor " << a;
                EXPECT_EQ(cached->position, alone.position) << "anchor " << a;
                EXPECT_TRUE(SamePixels(cached->layer.view(), alone.layer.view())) << "anchor " << a;
            }
            EXPECT_EQ(cache.heldLayers(), 1u);
        }
}

TEST(WatermarkCache, PositionsOfAShadowedLayerReachTheMarginUpAndLeft) {
    WatermarkCache cache(Logo(40, 20));
    const Size photo{301, 150};  // not fitted: the logo keeps its 40 x 20
    const auto plain = cache.prepared(photo, Settings(false, A::BottomRight, false, 150));
    const auto shadowed = cache.prepared(photo, Settings(false, A::BottomRight, true, 150));
    EXPECT_EQ(plain->position, (Point{261, 130}));
    EXPECT_EQ(shadowed->position, (Point{261 - 25, 130 - 25}));
    EXPECT_EQ(cache.prepared(photo, Settings(false, A::TopLeft, true, 150))->position, (Point{-25, -25}));
}

// Switching the shadow on reuses the cached fitted layer; the result equals a shadowed
// layer prepared from scratch.
TEST(WatermarkCache, ShadowMadeFromTheCachedFittedLayerIsTheSame) {
    const Image logo = Logo(40, 20);
    WatermarkCache cache(Image::copyOf(logo.view()));
    (void)cache.layer({400, 300}, Settings(true, A::Center, false, 150));
    const auto derived = cache.layer({400, 300}, Settings(true, A::Center, true, 150));
    const WatermarkLayer alone = PrepareWatermarkLayer(logo.view(), {400, 200}, true);
    EXPECT_TRUE(SamePixels(derived->image.view(), alone.image.view()));
    EXPECT_EQ(derived->watermarkSize, alone.watermarkSize);
    EXPECT_EQ(cache.heldLayers(), 2u);
    // Without a cached fitted layer, the fitted pixels are not kept beside the shadowed ones.
    WatermarkCache shadowOnly(Image::copyOf(logo.view()));
    (void)shadowOnly.layer({400, 300}, Settings(true, A::Center, true, 150));
    EXPECT_EQ(shadowOnly.heldLayers(), 1u);
}

TEST(WatermarkCache, StaysWithinItsByteBudgetButKeepsTheNewest) {
    // Fitted to a 400 x 300 photo, a 40 x 20 logo is 400 x 200: 320 000 bytes of pixels;
    // the wider photos below give layers up to 440 x 220.
    const std::size_t oneLayer = LayerBytes({400, 200});
    const WatermarkSettings fit = Settings(true, A::Center, false, 150);
    WatermarkCache cache(Logo(40, 20), 8, 2 * oneLayer + oneLayer / 2);
    for (int i = 0; i < 5; ++i) {
        (void)cache.layer({400 + 10 * i, 300}, fit);
        EXPECT_LE(cache.heldBytes(), 2 * oneLayer + oneLayer / 2);
    }
    EXPECT_EQ(cache.heldLayers(), 2u);
    const auto newest = cache.layer({440, 300}, fit);
    EXPECT_EQ(cache.layer({440, 300}, fit), newest);

    WatermarkCache tight(Logo(40, 20), 8, oneLayer / 2);  // smaller than any one layer
    const auto only = tight.layer({400, 300}, fit);
    EXPECT_EQ(tight.layer({400, 300}, fit), only);
    EXPECT_EQ(tight.heldLayers(), 1u);
}

TEST(WatermarkCache, WorkersAskingForTheSameSizeShareOnePreparation) {
    WatermarkCache cache(Logo(80, 40));
    std::vector<std::shared_ptr<const PreparedWatermark>> results(4);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < results.size(); ++i)
        workers.emplace_back([&, i] { results[i] = cache.prepared({1200, 900}, Settings(true, A::Center, true, 150)); });
    for (auto& w : workers) w.join();
    for (const auto& r : results)
        EXPECT_EQ(r->layer.get(), results[0]->layer.get());
}
