#pragma once
// The 8 x 8 discrete cosine transform of JPEG with quantisation, both ways, for the blocks
// the coefficient path decodes and encodes anew. The separable AAN factorisation (as
// libjpeg's float transforms) with its scale factors folded into the quantisation table:
// a few dozen operations per row instead of a full matrix product. Where the processor
// has AVX2, a whole block row or column goes through at once, to the same bits.

#include <cstddef>
#include <cstdint>

namespace bildsiegel::imaging {

class BlockQuantiser {
public:
    BlockQuantiser() = default;
    // `table`: the 64 quantisation steps in natural (row-major) order.
    explicit BlockQuantiser(const std::uint16_t table[64]);

    // Transforms the samples (centred on 0; they may be overwritten) and stores the
    // quantised coefficients, rounded half away from zero, in natural order.
    void quantise(float samples[64], std::int16_t out[64]) const;

private:
    float factor_[64] = {};
};

class BlockDequantiser {
public:
    BlockDequantiser() = default;
    explicit BlockDequantiser(const std::uint16_t table[64]);

    // The samples (centred on 0, not rounded or limited) of the quantised coefficients.
    void restore(const std::int16_t coefficients[64], float samples[64]) const;

    // The same samples lifted back to 0..255, rounded half up and limited, as 8-bit rows
    // `stride` bytes apart.
    void restore(const std::int16_t coefficients[64], std::uint8_t* rows, std::ptrdiff_t stride) const;

private:
    float factor_[64] = {};
};

}  // namespace bildsiegel::imaging
