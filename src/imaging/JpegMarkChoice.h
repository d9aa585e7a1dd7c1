#pragma once
// Private to the block-keeping JPEG path: the photograph's marks before they are laid, each
// mark that adapts in the variant that stands out more against what lies under its light
// look. That is measured from the coefficients the path reads anyway, decoded under the
// light look only, so a stream holds its MCU rows from the first any look touches to the
// last under a light look until the choice is made, and writes none of them before.

#include "imaging/JpegMarkedRows.h"
#include "watermark/Luminance.h"
#include "watermark/MarkVariant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace bildsiegel::imaging {
class CmykToSrgb;
}

namespace bildsiegel::imaging::blocks {

// A layer laid on the photograph (a mark or its plate) with the MCUs it touches.
struct TouchingLayer {
    MarkLayers layers;
    TouchedRuns touched;
};

// One mark of the call: its look, plate first, or for a mark that chooses both looks. A
// layer that touches nothing or is invisible is left out of its look.
struct CandidateMark {
    std::vector<TouchingLayer> looks[2];  // by MarkVariant: the light, the dark
    bool chooses = false;
    double lightLuminance = 1.0, darkLuminance = 0.0;
    // What lies under it decides: the light look's own layer (also when it is invisible),
    // and the MCUs it reaches.
    std::shared_ptr<const PreparedWatermark> underLight;
    std::vector<TouchedColumns> measured;
};

class MarkChoice {
public:
    // `cmyk` (null for other photographs) brings a CMYK photograph's pixels into sRGB to be
    // measured, as the full path decodes it.
    MarkChoice(const jpeg_decompress_struct& info, std::vector<CandidateMark> marks, const Orientation& orientation,
               const CmykToSrgb* cmyk);

    // Whether a layer of any look has colour (a grey photograph is then written in colour,
    // whichever look is chosen).
    bool colour() const;
    bool decided() const { return decided_; }
    // The MCU rows held until the choice is made, [firstHeldRow, lastMeasuredRow] (both
    // -1 when decided already), and how many MCU rows a stream holds at once.
    int firstHeldRow() const { return firstHeld_; }
    int lastMeasuredRow() const { return lastMeasured_; }
    int rowsHeld() const { return decided_ ? 1 : lastMeasured_ - firstHeld_ + 1; }

    // Adds what lies under the light looks in an MCU row read. False: the coefficients could
    // not be reached.
    bool measure(Session& s, int row);
    void choose();

    // The chosen looks' layers in order, laid on the MCUs they touch (taking the MCUs
    // decoded to measure, so this must outlive them).
    MarkedRows laid(const jpeg_decompress_struct& info, const Layout& layout) const;
    // Per mark of the call: the variant chosen, when it chose.
    std::vector<std::optional<MarkVariant>> variants() const;

private:
    std::vector<CandidateMark> marks_;
    std::vector<LinearSums> sums_;
    std::vector<MarkVariant> chosen_;
    Orientation orientation_;
    const CmykToSrgb* cmyk_;
    int mcuWidth_, mcuHeight_, mcuRows_;
    bool decided_ = false;
    int firstHeld_ = -1, lastMeasured_ = -1;
    std::vector<BlockDequantiser> dequantisers_;
    // The MCUs decoded to measure, kept for the marks to be laid on, up to a mark of about
    // 1400 x 1400 pixels; beyond that they are decoded again.
    static constexpr size_t kKeptBytes = size_t(8) << 20;
    std::vector<DecodedRun> decoded_;
    size_t keptBytes_ = 0;
    std::vector<std::uint8_t> stripPixels_;
    std::vector<std::uint32_t> band_;
};

}  // namespace bildsiegel::imaging::blocks
