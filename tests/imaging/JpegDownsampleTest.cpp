// The AVX2 forms of the chroma halvings give the plain loops' floats, bit for bit.
#include "imaging/JpegDownsample.h"
#include "watermark/VectorKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <vector>

namespace bildsiegel::imaging::blocks {
namespace {

struct Halving {
    int scaleX, scaleY;
};

void PrintTo(const Halving& h, std::ostream* os) { *os << h.scaleX << " x " << h.scaleY; }

class DownsampleAvx2 : public ::testing::TestWithParam<Halving> {
protected:
    void SetUp() override {
        if (!Avx2Available())
            GTEST_SKIP() << "no AVX2 on this processor";
    }
    void TearDown() override { AllowAvx2Kernels(true); }
};

// Samples as the colour conversion leaves them (fractional, centred on 0, to the extremes),
// whose sums round differently in each order of addition, under a row stride wider than
// the block.
TEST_P(DownsampleAvx2, SameAsThePlainLoops) {
    const auto [scaleX, scaleY] = GetParam();
    const int stride = 8 * scaleX + 5;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> sample(-128.f, 127.5f);
    std::vector<float> plane(size_t(stride) * size_t(8 * scaleY));
    for (int round = 0; round < 500; ++round) {
        for (float& value : plane)
            value = round == 0 ? -128.f : round == 1 ? 127.f : sample(random);
        float plain[64], wide[64];
        AllowAvx2Kernels(false);
        Downsample(plane.data(), stride, scaleX, scaleY, plain);
        AllowAvx2Kernels(true);
        Downsample(plane.data(), stride, scaleX, scaleY, wide);
        ASSERT_EQ(std::memcmp(plain, wide, sizeof plain), 0) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(ChromaHalved, DownsampleAvx2, ::testing::Values(Halving{2, 1}, Halving{2, 2}),
                         [](const ::testing::TestParamInfo<Halving>& param) {
                             return param.param.scaleY == 2 ? "bothWays" : "across";
                         });

}  // namespace
}  // namespace bildsiegel::imaging::blocks
