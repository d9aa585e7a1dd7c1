#pragma once
// Private to the block-keeping JPEG path: the pixels of the touched MCUs, decoded from
// their coefficients (inverse transform, chroma repeated, colour conversion) and encoded
// back (colour conversion, chroma averaged, transform), as libjpeg converts and samples.

#include "imaging/JpegBlockTransform.h"
#include "imaging/JpegCoefficientStream.h"
#include "imaging/JpegMcuGeometry.h"

#include <cstdint>
#include <vector>

namespace bildsiegel::imaging::blocks {

// The pixels of the touched MCUs of one MCU row, and where they lie in the stored frame.
struct Strip {
    std::uint8_t* bits;
    int x;       // first column
    int width;   // columns held
    int y;       // first row
    int height;  // rows held
};

// Decodes the MCUs [begin, end) of an MCU row from the coefficients into `strip` as B,G,R,A
// pixels. False: the coefficients could not be reached.
bool DecodeMcus(Session& s, const Strip& strip, int mcuRow, int begin, int end,
                const std::vector<BlockDequantiser>& dequantisers);

// Encodes the MCUs [begin, end) of the MCU row held in `strip` into the coefficient
// arrays as written (`layout`).
bool EncodeMcus(Session& s, const Layout& layout, const Strip& strip, int mcuRow, int begin, int end,
                const std::vector<BlockQuantiser>& quantisers, std::vector<float>& planes);

}  // namespace bildsiegel::imaging::blocks
