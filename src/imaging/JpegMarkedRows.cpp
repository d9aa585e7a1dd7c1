/*
 * MarkedRows decodes each run of touched MCUs in a row into a strip of stored pixels, taking
 * pixels decoded earlier where a run holds them, blends every mark's colour layer onto it in order
 * and, for a CMYK photograph, every black layer onto a second strip made from K. The run is then
 * encoded back into the coefficients with the photograph's own tables; rows outside the touched
 * range are not touched. A photograph that is not upright is turned into an upright band for
 * blending and written back after. TurnUpright and Neutral serve the mark choice too.
 */
#include "imaging/JpegMarkedRows.h"

#include "watermark/Blend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace bildsiegel::imaging::blocks {

namespace {

// Lays the marks' layers (each mark's colour, or each one's black) onto a strip of stored
// pixels, in order. Upright photographs blend in place; others are turned upright into
// `band` first, once for all the marks, and back afterwards.
void ComposeStrip(const Strip& strip, const std::vector<MarkLayers>& marks,
                  std::shared_ptr<const PreparedWatermark> MarkLayers::*layer, const Orientation& orientation,
                  std::vector<std::uint32_t>& band) {
    const std::int64_t stride = std::int64_t(strip.width) * 4;
    if (orientation.identity()) {
        const ImageView view{strip.bits, strip.width, strip.height, stride, false};
        for (const MarkLayers& mark : marks) {
            // The member pointer picks the colour or the black layer, which is dereferenced, so
            // that member must be set in every mark. The position is shifted into the strip's
            // frame: a mark at x 100 on a strip from x 64 is laid at 36.
            const PreparedWatermark& placed = *(mark.*layer);
            BlendWatermark(view, {placed.layer, {placed.position.x - strip.x, placed.position.y - strip.y}, placed.tiles},
                           mark.visibility);
        }
        return;
    }
    // Every mark is blended into one band, so the strip is turned once however many marks there
    // are.
    const UprightPart part = TurnUpright(strip, orientation, band);
    const ImageView view{reinterpret_cast<std::uint8_t*>(band.data()), part.width, part.height,
                         std::int64_t(part.width) * 4, false};
    for (const MarkLayers& mark : marks) {
        const PreparedWatermark& placed = *(mark.*layer);
        BlendWatermark(view, {placed.layer, {placed.position.x - part.left, placed.position.y - part.top}, placed.tiles},
                       mark.visibility);
    }
    // Each stored pixel is read back from its upright place, the inverse of TurnUpright's mapping.
    auto* pixels = reinterpret_cast<std::uint32_t*>(strip.bits);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const Point u = orientation.toUpright(strip.x + x, strip.y + y);
            pixels[size_t(y) * size_t(strip.width) + size_t(x)] =
                band[size_t(u.y - part.top) * size_t(part.width) + size_t(u.x - part.left)];
        }
}

}  // namespace

// The strip's two opposite corners, mapped upright, span its upright rectangle; a quarter turn
// swaps width and height, so a 38 x 16 strip becomes 16 wide and 38 high. Every band element is
// written, since each stored pixel maps to one upright pixel.
UprightPart TurnUpright(const Strip& strip, const Orientation& orientation, std::vector<std::uint32_t>& band) {
    const Point a = orientation.toUpright(strip.x, strip.y);
    const Point b = orientation.toUpright(strip.x + strip.width - 1, strip.y + strip.height - 1);
    const UprightPart part{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x) + 1, std::abs(a.y - b.y) + 1};
    band.resize(size_t(part.width) * size_t(part.height));
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(strip.bits);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const Point u = orientation.toUpright(strip.x + x, strip.y + y);
            band[size_t(u.y - part.top) * size_t(part.width) + size_t(u.x - part.left)] =
                pixels[size_t(y) * size_t(strip.width) + size_t(x)];
        }
    return part;
}

// Only pixels with non-zero alpha count, and neighbouring channels may differ by 1: (200, 201,
// 200) is grey, (200, 203, 200) is not. An empty layer counts as neutral.
bool Neutral(const PreparedWatermark& placed) {
    const ImageView layer = placed.layer.view();
    for (int y = 0; y < layer.height; ++y) {
        const std::uint8_t* p = layer.row(y);
        for (int x = 0; x < layer.width; ++x, p += 4)
            if (p[3] != 0 && (std::abs(p[0] - p[1]) > 1 || std::abs(p[1] - p[2]) > 1))
                return false;
    }
    return true;
}

// One pass finds the first and last touched rows and the widest run of any row. With no touched
// row the constructor returns before building tables or buffers, and apply then returns true for
// every row.
MarkedRows::MarkedRows(const jpeg_decompress_struct& info, const Layout& layout, std::vector<MarkLayers> marks,
                       const Orientation& orientation, TouchedRuns touched, const std::vector<DecodedRun>* decoded)
    : layout_(layout), marks_(std::move(marks)), orientation_(orientation), touched_(std::move(touched)),
      decoded_(decoded), mcuWidth_(info.max_h_samp_factor * DCTSIZE), mcuHeight_(info.max_v_samp_factor * DCTSIZE) {
    int widestRun = 0;
    for (int row = 0; row < int(touched_.size()); ++row) {
        for (const TouchedColumns& run : touched_[size_t(row)])
            widestRun = std::max(widestRun, run.end - run.begin);
        if (touched_[size_t(row)].empty())
            continue;
        if (firstRow_ < 0)
            firstRow_ = row;
        lastRow_ = row;
    }
    if (firstRow_ < 0)
        return;
    // The tables as the scan will take them: comp_info's own copy is made only when it starts.
    for (int c = 0; c < info.num_components; ++c)
        dequantisers_.emplace_back(info.quant_tbl_ptrs[info.comp_info[c].quant_tbl_no]->quantval);
    // The quantisers follow the output layout's source components, so chroma added to a grey
    // photograph is quantised with the luma's table.
    for (int c = 0; c < layout.components; ++c)
        quantisers_.emplace_back(info.quant_tbl_ptrs[info.comp_info[layout.sourceComponent[c]].quant_tbl_no]->quantval);
    // One buffer serves every run: the widest run clipped to the photograph's width, times a full
    // MCU height. A widest run of 5 MCUs of 16 pixels on a 70-pixel-wide photograph gives 70 x 16
    // x 4 = 4480 bytes.
    stripPixels_.resize(size_t(std::min(widestRun * mcuWidth_, orientation.width)) * size_t(mcuHeight_) * 4);
    strip_.bits = stripPixels_.data();
    // The black strip is allocated only when some mark has a black layer.
    black_ = std::any_of(marks_.begin(), marks_.end(), [](const MarkLayers& mark) { return mark.black != nullptr; });
    if (black_) {
        blackPixels_.resize(stripPixels_.size());
        blackStrip_.bits = blackPixels_.data();
    }
}

bool MarkedRows::apply(Session& s, int row) {
    if (row < firstRow_ || row > lastRow_)
        return true;
    // Each run on its own strip, as wide as the run: nothing between two marks is decoded.
    for (const TouchedColumns& run : touched_[size_t(row)]) {
        // The strip fits the buffer because no run is wider than the widest one it was sized for.
        strip_.x = run.begin * mcuWidth_;
        strip_.width = std::min(run.end * mcuWidth_, orientation_.width) - strip_.x;
        strip_.y = row * mcuHeight_;
        strip_.height = std::min(mcuHeight_, orientation_.height - strip_.y);
        if (!Decode(s, row, run))
            return false;
        // The colour layers go first; the black ones then work on the K bytes those blends left
        // alone.
        ComposeStrip(strip_, marks_, &MarkLayers::colour, orientation_, band_);
        if (black_)
            ComposeBlack();
        if (!EncodeMcus(s, layout_, strip_, row, run.begin, run.end, quantisers_, planes_))
            return false;
    }
    return true;
}

// Only the first kept run of this row lying within the run is taken; the united run can be wider,
// since other marks join it. The columns on either side are decoded, then the kept pixels copied
// in row by row. With 16-pixel MCUs, run 2 to 8 and kept 4 to 6: columns 2 to 4 and 6 to 8 are
// decoded, and the copy lands (64 - 32) x 4 = 128 bytes into each strip row.
bool MarkedRows::Decode(Session& s, int row, TouchedColumns run) {
    const DecodedRun* done = nullptr;
    for (size_t i = 0; decoded_ && i < decoded_->size() && !done; ++i) {
        const DecodedRun& decoded = (*decoded_)[i];
        if (decoded.row == row && decoded.begin >= run.begin && decoded.end <= run.end)
            done = &decoded;
    }
    if (!done)
        return DecodeMcus(s, strip_, row, run.begin, run.end, dequantisers_);
    if ((run.begin < done->begin && !DecodeMcus(s, strip_, row, run.begin, done->begin, dequantisers_)) ||
        (done->end < run.end && !DecodeMcus(s, strip_, row, done->end, run.end, dequantisers_)))
        return false;
    const size_t offset = size_t(done->begin * mcuWidth_ - strip_.x) * 4;
    for (int y = 0; y < done->height; ++y)
        std::memcpy(strip_.bits + size_t(y) * size_t(strip_.width) * 4 + offset,
                    done->pixels.data() + size_t(y) * size_t(done->width) * 4, size_t(done->width) * 4);
    return true;
}

// K becomes an opaque grey pixel (K, K, K, 255) in the black strip, the black layers are blended
// onto it, and its first byte goes back as K.
void MarkedRows::ComposeBlack() {
    blackStrip_.x = strip_.x;
    blackStrip_.width = strip_.width;
    blackStrip_.y = strip_.y;
    blackStrip_.height = strip_.height;
    const size_t pixels = size_t(strip_.width) * size_t(strip_.height);
    for (size_t i = 0; i < pixels; ++i) {
        const std::uint8_t k = stripPixels_[4 * i + 3];
        blackPixels_[4 * i] = blackPixels_[4 * i + 1] = blackPixels_[4 * i + 2] = k;
        blackPixels_[4 * i + 3] = 255;
    }
    ComposeStrip(blackStrip_, marks_, &MarkLayers::black, orientation_, band_);
    for (size_t i = 0; i < pixels; ++i)
        stripPixels_[4 * i + 3] = blackPixels_[4 * i];
}

}  // namespace bildsiegel::imaging::blocks
