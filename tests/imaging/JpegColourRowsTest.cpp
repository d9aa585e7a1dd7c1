// The block path's colour conversion rows give the same values with and without their
// AVX2 forms, over every input they can meet.
#include "imaging/JpegColourRows.h"
#include "watermark/VectorKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bildsiegel::imaging::blocks {
namespace {

class ColourRowsAvx2 : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!Avx2Available())
            GTEST_SKIP() << "no AVX2 on this processor";
    }
    void TearDown() override { AllowAvx2Kernels(true); }
};

// Every (Cb, Cr) pair under every luma value: each of the computed table entries, and
// every way the sums can leave 0..255.
TEST_P(ColourRowsAvx2, YccToBgraForEveryColour) {
    const int shift = GetParam();
    const int columns = 65536 << shift;
    std::vector<std::uint8_t> cb(65536), cr(65536);
    std::vector<std::uint8_t> luma(static_cast<size_t>(columns));
    for (int k = 0; k < 65536; ++k) {
        cb[size_t(k)] = std::uint8_t(k);
        cr[size_t(k)] = std::uint8_t(k >> 8);
    }
    std::vector<std::uint8_t> plain(size_t(columns) * 4), wide(plain.size());
    for (int y = 0; y < 256; ++y) {
        for (int i = 0; i < columns; ++i)
            luma[size_t(i)] = std::uint8_t(y + (i & shift) * 97);  // the two pixels sharing chroma differ
        AllowAvx2Kernels(false);
        YccRowToBgra(luma.data(), cb.data(), cr.data(), shift, columns, plain.data());
        AllowAvx2Kernels(true);
        YccRowToBgra(luma.data(), cb.data(), cr.data(), shift, columns, wide.data());
        ASSERT_EQ(std::memcmp(plain.data(), wide.data(), plain.size()), 0) << "luma " << y;
    }
}

// Rows shorter than the vectors' steps (sixteen pixels, then eight), exactly eight (an
// MCU of 4:4:4) and ending between steps: the pixels beyond the row stay untouched.
TEST_P(ColourRowsAvx2, RowsEndingBetweenVectorSteps) {
    const int shift = GetParam();
    for (const int columns : {5, 8, 21, 29}) {
        std::uint8_t luma[32], cb[32], cr[32];
        for (int i = 0; i < 32; ++i) {
            luma[i] = std::uint8_t(i * 37);
            cb[i] = std::uint8_t(i * 53 + 7);
            cr[i] = std::uint8_t(250 - i * 11);
        }
        std::uint8_t plain[33 * 4], wide[33 * 4];
        std::memset(plain, 0xA5, sizeof plain);
        std::memset(wide, 0xA5, sizeof wide);
        AllowAvx2Kernels(false);
        YccRowToBgra(luma, cb, cr, shift, columns, plain);
        AllowAvx2Kernels(true);
        YccRowToBgra(luma, cb, cr, shift, columns, wide);
        EXPECT_EQ(std::memcmp(plain, wide, sizeof plain), 0) << columns << " columns";
        EXPECT_EQ(wide[4 * columns], 0xA5) << columns << " columns";
    }
}

INSTANTIATE_TEST_SUITE_P(ChromaShared, ColourRowsAvx2, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& param) { return param.param ? "byTwo" : "not"; });

// Every B,G,R colour, and a row ending off the vectors' steps: the same floats, bit for bit.
TEST(BgraRowToYccAvx2, EveryColour) {
    if (!Avx2Available())
        GTEST_SKIP() << "no AVX2 on this processor";
    const int columns = 65536 - 3;
    std::vector<std::uint8_t> pixels(65536 * 4);
    std::vector<float> plain(3 * 65536), wide(plain.size());
    for (int red = 0; red < 256; ++red) {
        for (int i = 0; i < 65536; ++i) {
            pixels[size_t(4 * i)] = std::uint8_t(i);
            pixels[size_t(4 * i + 1)] = std::uint8_t(i >> 8);
            pixels[size_t(4 * i + 2)] = std::uint8_t(red);
            pixels[size_t(4 * i + 3)] = std::uint8_t(i * 7);
        }
        for (const bool avx2 : {false, true}) {
            AllowAvx2Kernels(avx2);
            float* out = (avx2 ? wide : plain).data();
            BgraRowToYcc(pixels.data(), columns, out, out + 65536, out + 2 * 65536);
        }
        ASSERT_EQ(std::memcmp(plain.data(), wide.data(), plain.size() * sizeof(float)), 0) << "red " << red;
    }
    AllowAvx2Kernels(true);
}

}  // namespace
}  // namespace bildsiegel::imaging::blocks
