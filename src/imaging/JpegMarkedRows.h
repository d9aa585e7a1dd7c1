#pragma once
// Private to the block-keeping JPEG path: the marks laid onto the MCU rows they touch.

#include "imaging/JpegBlockTransform.h"
#include "imaging/JpegCoefficientStream.h"
#include "imaging/JpegMcuGeometry.h"
#include "imaging/JpegMcuPixels.h"
#include "watermark/PreparedWatermark.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bildsiegel::imaging::blocks {

// Where a strip of stored pixels lies in the upright frame.
struct UprightPart {
    int left, top, width, height;
};

// The strip's pixels turned upright into `band` (part.width a row).
UprightPart TurnUpright(const Strip& strip, const Orientation& orientation, std::vector<std::uint32_t>& band);

// Whether every pixel the layer covers is grey (R = G = B, give or take the rounding of a
// colour conversion, which the luma of a grey photograph does not resolve anyway).
bool Neutral(const PreparedWatermark& placed);

// A mark's layers for one photograph: its colour, and for a CMYK photograph its black.
struct MarkLayers {
    std::shared_ptr<const PreparedWatermark> colour;
    std::shared_ptr<const PreparedWatermark> black;
    int visibility = 0;  // 0..255
};

// MCUs of a row decoded already (to choose a mark's look), as DecodeMcus leaves them: taken
// again where a run of touched MCUs holds them rather than decoded twice.
struct DecodedRun {
    int row = 0;
    int begin = 0, end = 0;  // MCU columns
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Lays the marks, in their order, onto the MCU rows they touch: each run of touched MCUs
// decoded from the coefficients once, every mark composed onto it, and encoded again in
// its place. `marks` all have a colour layer, and a black one for a CMYK photograph.
class MarkedRows {
public:
    // `decoded` (may be null; outliving this) holds runs decoded before.
    MarkedRows(const jpeg_decompress_struct& info, const Layout& layout, std::vector<MarkLayers> marks,
               const Orientation& orientation, TouchedRuns touched, const std::vector<DecodedRun>* decoded = nullptr);

    int firstRow() const { return firstRow_; }
    int lastRow() const { return lastRow_; }

    // False: the coefficients could not be reached.
    bool apply(Session& s, int row);

private:
    // K is the fourth byte, which a blend leaves alone: it takes the black layers in a
    // strip of its own.
    void ComposeBlack();
    // The run's MCUs into the strip, those decoded before copied.
    bool Decode(Session& s, int row, TouchedColumns run);

    Layout layout_;
    std::vector<MarkLayers> marks_;
    bool black_ = false;
    Orientation orientation_;
    TouchedRuns touched_;
    const std::vector<DecodedRun>* decoded_;
    int mcuWidth_, mcuHeight_;
    int firstRow_ = -1, lastRow_ = -1;
    std::vector<BlockQuantiser> quantisers_;
    std::vector<BlockDequantiser> dequantisers_;
    Strip strip_{nullptr, 0, 0, 0, 0};
    Strip blackStrip_{nullptr, 0, 0, 0, 0};
    std::vector<std::uint8_t> stripPixels_, blackPixels_;
    std::vector<std::uint32_t> band_;
    std::vector<float> planes_;
};

}  // namespace bildsiegel::imaging::blocks
