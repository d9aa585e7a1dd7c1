#pragma once
// Private to the block-keeping JPEG path: one row of pixels between B,G,R,A and JFIF
// YCbCr, both ways, as libjpeg converts. Where the processor has AVX2 the rows go eight
// pixels at a time, to the same values as the plain loops.

#include <cstdint>

namespace bildsiegel::imaging::blocks {

// JFIF YCbCr to R,G,B in integers, as libjpeg's tables do it: each chroma value's share
// of R, G and B, rounded (the green shares in 16.16 fixed point, summed before rounding).
struct YccTables {
    int red[256], green[256], greenFromCr[256], blue[256];
    YccTables();
};

// The tables, made once.
const YccTables& Ycc();

// One row of B,G,R,A pixels from full-resolution luma and chroma shared by
// 1 << `chromaShift` pixels (0 or 1).
void YccRowToBgra(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int chromaShift,
                  int columns, std::uint8_t* out);

// The Y, Cb and Cr samples, centred on 0, of a row of B,G,R,A pixels.
void BgraRowToYcc(const std::uint8_t* pixels, int columns, float* y, float* cb, float* cr);

}  // namespace bildsiegel::imaging::blocks
