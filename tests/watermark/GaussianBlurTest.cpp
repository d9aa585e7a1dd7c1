// The recursive Gaussian against a direct convolution with a sampled Gaussian.
#include "watermark/GaussianBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace bildsiegel;

namespace {

using Plane = std::vector<std::uint8_t>;

// Separable direct convolution, rows then columns, edges repeated, in double.
std::vector<double> DirectGaussian(const Plane& in, int width, int height, double sigma) {
    // The radius is ceil(6σ); for σ = 10 that is 60, a kernel of 121 taps whose far ends are
    // negligible.
    const int radius = static_cast<int>(std::ceil(6 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
    // Normalising to a sum of 1 keeps a flat plane flat, so the Flat case expects 173 everywhere.
    for (double& k : kernel) k /= sum;
    std::vector<double> rows(in.size()), out(in.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * in[y * width + std::clamp(x + i, 0, width - 1)];
            rows[y * width + x] = v;
        }
    // The column pass reads the row-pass result, not the input, which makes the two passes one 2-D
    // Gaussian.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * rows[std::clamp(y + i, 0, height - 1) * width + x];
            out[y * width + x] = v;
        }
    return out;
}

struct BlurFixture {
    const char* name;
    std::function<std::uint8_t(int, int)> pixel;
};

class GaussianBlur : public ::testing::TestWithParam<BlurFixture> {};

}  // namespace

// 300 columns so that the column pass crosses a strip boundary.
TEST_P(GaussianBlur, StaysWithinTwoLevelsOfTheTrueGaussian) {
    const int width = 300, height = 90;
    Plane plane(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane[y * width + x] = GetParam().pixel(x, y);
    const std::vector<double> expected = DirectGaussian(plane, width, height, 10.0);
    // Blurs the plane in place with row stride width and a pixel step of 1; expected was computed
    // beforehand from the unblurred plane.
    GaussianBlurChannel(plane.data(), width, height, width, 1, 10.0);
    double worst = 0;
    for (std::size_t i = 0; i < plane.size(); ++i)
        worst = std::max(worst, std::abs(plane[i] - expected[i]));
    // Allows two levels, e.g. for rounding to whole levels plus the gap between the recursive
    // filter and true convolution.
    EXPECT_LE(worst, 2.0);
    RecordProperty("worst", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GaussianBlur,
    ::testing::Values(BlurFixture{"SquareWithCorners", [](int x, int y) -> std::uint8_t { return (x >= 100 && x < 160 && y >= 20 && y < 60) ? 255 : 0; }},
                      BlurFixture{"OnePixelLines", [](int x, int y) -> std::uint8_t { return (x % 23 == 0 || y == 45) ? 255 : 0; }},
                      BlurFixture{"Checkerboard", [](int x, int y) -> std::uint8_t { return ((x / 7 + y / 7) % 2) ? 255 : 0; }},
                      BlurFixture{"TouchesTheEdges", [](int x, int y) -> std::uint8_t { return (x < 15 || y > 80) ? 255 : 30; }},
                      BlurFixture{"Dot", [](int x, int y) -> std::uint8_t { return (x == 150 && y == 45) ? 255 : 0; }},
                      BlurFixture{"Flat", [](int, int) -> std::uint8_t { return 173; }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(GaussianBlurChannel, BlursOnlyTheChosenChannelOfInterleavedPixels) {
    const int width = 40, height = 30;
    std::vector<std::uint8_t> bgra(width * height * 4, 9);
    // i / 4 is the pixel index and its remainder by width the column, so columns 0..19 get alpha
    // 255 and 20..39 get alpha 0.
    for (int i = 3; i < width * height * 4; i += 4) bgra[i] = (i / 4) % width < 20 ? 255 : 0;
    // Starts at the alpha byte, with a row stride of width × 4 and a pixel step of 4, so B, G and
    // R are skipped.
    GaussianBlurChannel(bgra.data() + 3, width, height, width * 4, 4, 10.0);
    for (int i = 0; i < width * height * 4; ++i)
        if (i % 4 != 3) {
            // Colour bytes must keep their filled value 9, showing that only the alpha bytes were
            // written.
            ASSERT_EQ(bgra[i], 9);
        }
    // Pixel (19, 15) sits just left of the step at column 20, where a blurred step lies near half
    // of 255.
    EXPECT_NEAR(bgra[(15 * width + 19) * 4 + 3], 128, 12);  // the step, blurred
}
