// The AVX2 forms of the preparation's loops give exactly the plain loops' bytes, on
// shapes that reach their wide, narrow and single-value parts; so do the resampling's
// rows that compute alpha alone.
#include "Fixtures.h"
#include "watermark/GaussianBlur.h"
#include "watermark/LanczosResample.h"
#include "watermark/VectorKernels.h"
#include "watermark/WatermarkLayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace bildsiegel;
using namespace bildsiegel::test;

namespace {

// A mark with sharp and soft edges, a hole and noise-like colours, so that ringing, the
// cut back to coverage and the recursion's tails all occur.
Image Mark(int width, int height, bool hasAlpha) {
    return MakeImage(width, height, hasAlpha, [&](int x, int y) {
        const unsigned h = static_cast<unsigned>(x * 73856093) ^ static_cast<unsigned>(y * 19349663);
        const bool hole = x > width / 3 && x < width / 2 && y > height / 4 && y < height / 2;
        const std::uint8_t alpha = hole ? 0 : x < width / 5 ? static_cast<std::uint8_t>(h >> 8) : 255;
        return Bgra{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 11), static_cast<std::uint8_t>(x * 5 + y), alpha};
    });
}

template <typename Make>
void ExpectSameWithAndWithoutAvx2(Make make) {
    AllowAvx2Kernels(false);
    const auto plain = make();
    AllowAvx2Kernels(true);
    const auto wide = make();
    EXPECT_TRUE(plain == wide);
}

struct ResizeCase {
    Size from;
    Size to;
    bool hasAlpha;
};

class Avx2MatchesPlain : public ::testing::TestWithParam<ResizeCase> {
protected:
    void SetUp() override {
        if (!Avx2Available())
            GTEST_SKIP() << "no AVX2 on this processor";
    }
    void TearDown() override { AllowAvx2Kernels(true); }
};

std::vector<std::uint8_t> Bytes(const ImageView& image) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < image.height; ++y)
        bytes.insert(bytes.end(), image.row(y), image.row(y) + 4 * image.width);
    return bytes;
}

TEST_P(Avx2MatchesPlain, ResampledAndShadowedLayers) {
    const ResizeCase& c = GetParam();
    const Image mark = Mark(c.from.width, c.from.height, c.hasAlpha);
    ExpectSameWithAndWithoutAvx2([&] { return Bytes(ResampleLanczos3(mark.view(), c.to).view()); });
    ExpectSameWithAndWithoutAvx2([&] { return Bytes(PrepareShadowedLayer(mark.view(), c.to).image.view()); });
}

// The rows that compute only alpha (the shadow's first pass) give the A bytes of the full
// resampling, with either form of the loops.
TEST_P(Avx2MatchesPlain, AlphaOnlyRowsGiveTheFullRowsAlpha) {
    const ResizeCase& c = GetParam();
    const Image mark = Mark(c.from.width, c.from.height, c.hasAlpha);
    for (const bool avx2 : {false, true}) {
        AllowAvx2Kernels(avx2);
        const Image full = ResampleLanczos3(mark.view(), c.to);
        LanczosRows rows(mark.view(), c.to, true);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(c.to.width) * 4);
        for (int y = 0; y < c.to.height; ++y) {
            ASSERT_TRUE(rows.next(row.data()));
            for (int x = 0; x < c.to.width; ++x)
                ASSERT_EQ(row[4 * static_cast<std::size_t>(x) + 3], PixelAt(full.view(), x, y).a) << avx2 << " " << x << "," << y;
        }
        EXPECT_FALSE(rows.next(row.data()));
    }
}

// Widths in values (4 per pixel) below 8, between 8 and 32, and long rows with tails.
INSTANTIATE_TEST_SUITE_P(Sizes, Avx2MatchesPlain,
                         ::testing::Values(ResizeCase{{5, 4}, {1, 3}, true}, ResizeCase{{9, 7}, {7, 5}, true},
                                           ResizeCase{{40, 15}, {333, 121}, true}, ResizeCase{{40, 15}, {333, 121}, false},
                                           ResizeCase{{500, 90}, {61, 17}, true}, ResizeCase{{64, 64}, {64, 203}, true}),
                         [](const auto& test) {
                             const ResizeCase& c = test.param;
                             return std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + "_to_" +
                                    std::to_string(c.to.width) + "x" + std::to_string(c.to.height) +
                                    (c.hasAlpha ? "_alpha" : "_opaque");
                         });

TEST(Avx2BlurMatchesPlain, PlaneWithEveryStripShape) {
    if (!Avx2Available())
        GTEST_SKIP() << "no AVX2 on this processor";
    // 517 columns: two full strips of the column pass and a short one; 13 rows: a short last
    // group of lines for four and for eight at once.
    const int width = 517, height = 13;
    std::vector<float> source(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<float>((i * 2654435761u >> 7) % 256);
    for (const double sigma : {0.7, 3.0, 25.0}) {
        ExpectSameWithAndWithoutAvx2([&] {
            std::vector<float> plane = source;
            GaussianBlurPlane(plane.data(), width, height, width, sigma);
            return plane;
        });
    }
    AllowAvx2Kernels(true);
}

}  // namespace
