#include "imaging/JpegBlockTransform.h"
#include "watermark/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <functional>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace bildsiegel::imaging {
namespace {

// The transform by its definition, in double precision.
double DefinedDct(const float samples[64], int u, int v) {
    const auto c = [](int k) { return k == 0 ? std::sqrt(0.5) : 1.0; };
    double sum = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            sum += samples[y * 8 + x] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                   std::cos((2 * y + 1) * v * std::numbers::pi / 16);
    return 0.25 * c(u) * c(v) * sum;
}

// Every coefficient is the defined transform over its step, rounded: off by at most a half
// (plus float error) for unit steps, where any slip in the factorisation or its scaling
// shows, and for a camera-like table with steps up to 99.
TEST(BlockQuantiserTest, MatchesTheDefinedTransformRounded) {
    std::uint16_t unit[64], camera[64];
    for (int i = 0; i < 64; ++i) {
        unit[i] = 1;
        camera[i] = std::uint16_t(2 + (i * 37) % 98);
    }
    std::mt19937 random(13);
    std::uniform_real_distribution<float> sample(-128.f, 127.f);
    for (const std::uint16_t* table : {unit, camera}) {
        const BlockQuantiser quantiser(table);
        for (int block = 0; block < 200; ++block) {
            float samples[64], work[64];
            for (int i = 0; i < 64; ++i)
                samples[i] = work[i] = block == 0 ? -128.f : block == 1 ? 127.f : sample(random);
            std::int16_t out[64];
            quantiser.quantise(work, out);
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    const double exact = DefinedDct(samples, u, v) / table[v * 8 + u];
                    ASSERT_NEAR(out[v * 8 + u], exact, 0.5 + 2e-3) << "block " << block << " u " << u << " v " << v;
                }
        }
    }
}

// A zero step (only a damaged file has one) gives 0 there, not a division by zero, and
// leaves the other coefficients as they were.
TEST(BlockQuantiserTest, ZeroStepGivesZero) {
    std::uint16_t table[64], zeroed[64];
    for (int i = 0; i < 64; ++i)
        table[i] = zeroed[i] = std::uint16_t(3 + i % 7);
    zeroed[0] = zeroed[9] = 0;
    float samples[64], copy[64];
    for (int i = 0; i < 64; ++i)
        samples[i] = copy[i] = float((i * 29) % 255 - 128);
    std::int16_t expected[64], out[64];
    BlockQuantiser(table).quantise(samples, expected);
    BlockQuantiser(zeroed).quantise(copy, out);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out[i], i == 0 || i == 9 ? 0 : expected[i]) << i;
}

// The inverse by its definition and the round trip: decoding and encoding a block again
// with its own table gives its coefficients back, which is what keeps the unmarked parts
// of a re-encoded MCU as they were.
TEST(BlockQuantiserTest, InverseMatchesTheDefinitionAndRoundTrips) {
    std::uint16_t table[64];
    for (int i = 0; i < 64; ++i)
        table[i] = std::uint16_t(2 + (i * 37) % 30);
    const BlockQuantiser quantiser(table);
    const BlockDequantiser dequantiser(table);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> low(-12, 12);
    for (int block = 0; block < 200; ++block) {
        std::int16_t coefficients[64];
        for (int i = 0; i < 64; ++i)
            coefficients[i] = std::int16_t(i == 0 ? low(random) * 4 : i < 20 ? low(random) / 2 : low(random) / 8);
        float samples[64];
        dequantiser.restore(coefficients, samples);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                double exact = 0;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u)
                        exact += 0.25 * (u == 0 ? std::sqrt(0.5) : 1.0) * (v == 0 ? std::sqrt(0.5) : 1.0) *
                                 coefficients[v * 8 + u] * table[v * 8 + u] *
                                 std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                                 std::cos((2 * y + 1) * v * std::numbers::pi / 16);
                ASSERT_NEAR(samples[y * 8 + x], exact, 1e-2) << "block " << block << " x " << x << " y " << y;
            }
        std::int16_t again[64];
        quantiser.quantise(samples, again);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(again[i], coefficients[i]) << "block " << block << " coefficient " << i;
    }
}

// The AVX2 forms give the plain forms' bits: the same coefficients, rounded the same way
// (halves away from zero, -0 to 0), and the same restored samples, for many blocks under
// each kind of table.
struct TableCase {
    const char* name;
    std::function<std::uint16_t(int index, std::mt19937& random)> step;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class Avx2TransformMatchesPlain : public ::testing::TestWithParam<TableCase> {
protected:
    void SetUp() override {
        if (!Avx2Available())
            GTEST_SKIP() << "no AVX2 on this processor";
    }
    void TearDown() override { AllowAvx2Kernels(true); }
};

// Flat blocks (among them ones whose coefficients fall exactly on a half for unit steps),
// the extremes, a checkerboard of them, then random samples, whole and fractional.
std::vector<std::array<float, 64>> Blocks(std::mt19937& random) {
    std::vector<std::array<float, 64>> blocks;
    for (const float flat : {0.f, -0.f, -128.f, 127.f, 0.0625f, -0.0625f, -0.1875f, 0.3125f})
        blocks.emplace_back().fill(flat);
    auto& checker = blocks.emplace_back();
    for (int i = 0; i < 64; ++i)
        checker[size_t(i)] = (i / 8 + i) % 2 ? 127.f : -128.f;
    std::uniform_int_distribution<int> whole(-128, 127);
    std::uniform_real_distribution<float> fractional(-128.f, 127.5f);
    for (int block = 0; block < 2000; ++block) {
        auto& samples = blocks.emplace_back();
        for (float& sample : samples)
            sample = block % 2 ? fractional(random) : float(whole(random));
    }
    return blocks;
}

TEST_P(Avx2TransformMatchesPlain, QuantisedCoefficients) {
    std::mt19937 random(11);
    std::uint16_t table[64];
    for (int i = 0; i < 64; ++i)
        table[i] = GetParam().step(i, random);
    const BlockQuantiser quantiser(table);
    for (const auto& block : Blocks(random)) {
        std::int16_t plain[64], wide[64];
        std::array<float, 64> work = block;
        AllowAvx2Kernels(false);
        quantiser.quantise(work.data(), plain);
        work = block;
        AllowAvx2Kernels(true);
        quantiser.quantise(work.data(), wide);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(wide[i], plain[i]) << "coefficient " << i << ", first sample " << block[0];
    }
}

TEST_P(Avx2TransformMatchesPlain, RestoredSamplesAndBytes) {
    std::mt19937 random(5);
    std::uint16_t table[64];
    for (int i = 0; i < 64; ++i)
        table[i] = GetParam().step(i, random);
    const BlockDequantiser dequantiser(table);
    std::uniform_int_distribution<int> small(-40, 40), any(-32768, 32767);
    for (int block = 0; block < 2000; ++block) {
        std::int16_t coefficients[64];
        for (int i = 0; i < 64; ++i)
            coefficients[i] = std::int16_t(block == 0   ? 0
                                           : block == 1 ? (i % 2 ? 32767 : -32768)
                                           : block % 4  ? small(random) >> (i / 16)
                                                        : any(random));
        float plain[64], wide[64];
        AllowAvx2Kernels(false);
        dequantiser.restore(coefficients, plain);
        AllowAvx2Kernels(true);
        dequantiser.restore(coefficients, wide);
        ASSERT_EQ(std::memcmp(plain, wide, sizeof plain), 0) << "block " << block;
        // As 8-bit rows further apart than a block is wide: the bytes between stay.
        std::uint8_t plainBytes[8 * 11], wideBytes[8 * 11];
        std::memset(plainBytes, 0xA5, sizeof plainBytes);
        std::memset(wideBytes, 0xA5, sizeof wideBytes);
        AllowAvx2Kernels(false);
        dequantiser.restore(coefficients, plainBytes, 11);
        AllowAvx2Kernels(true);
        dequantiser.restore(coefficients, wideBytes, 11);
        ASSERT_EQ(std::memcmp(plainBytes, wideBytes, sizeof plainBytes), 0) << "block " << block;
        ASSERT_EQ(wideBytes[8], 0xA5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Avx2TransformMatchesPlain,
    ::testing::Values(TableCase{"unit", [](int, std::mt19937&) { return std::uint16_t(1); }},
                      TableCase{"largest", [](int, std::mt19937&) { return std::uint16_t(255); }},
                      TableCase{"unitAndLargest", [](int i, std::mt19937&) { return std::uint16_t(i % 3 ? 1 : 255); }},
                      TableCase{"camera", [](int i, std::mt19937&) { return std::uint16_t(2 + (i * 37) % 98); }},
                      TableCase{"random", [](int, std::mt19937& random) {
                                    return std::uint16_t(std::uniform_int_distribution<int>(1, 255)(random));
                                }},
                      TableCase{"withZeroSteps", [](int i, std::mt19937&) { return std::uint16_t(i % 5 ? 3 + i : 0); }}),
    [](const ::testing::TestParamInfo<TableCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace bildsiegel::imaging
