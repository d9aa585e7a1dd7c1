/*
 * MarkChoice collects each mark's looks and works out which MCU rows a stream must hold: from the
 * first row any look of any mark touches to the last row under a light look of a mark that
 * chooses. measure() decodes the runs under those light looks row by row and adds what lies under
 * them into per-mark sums, choose() turns the sums into a variant per mark, and laid() hands the
 * chosen looks to MarkedRows. The calls go in that order: construct, measure each held row,
 * choose, then laid. Runs decoded within a byte budget are kept and passed to MarkedRows by
 * pointer, so this object must outlive the rows it lays.
 */
#include "imaging/JpegMarkChoice.h"

#include "imaging/MarkColours.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace bildsiegel::imaging::blocks {

namespace {

// The first and last MCU row a layer touches, widened into [first, last].
void Widen(const std::vector<TouchedColumns>& touched, int& first, int& last) {
    // first is -1 while unset and is only lowered once set; last only grows, so -1 is a valid
    // start for it too. A row with begin == end is untouched; with rows 3 to 5 touched and both at
    // -1, the result is first 3, last 5.
    for (int row = 0; row < int(touched.size()); ++row) {
        if (touched[size_t(row)].begin == touched[size_t(row)].end)
            continue;
        if (first < 0 || row < first)
            first = row;
        last = std::max(last, row);
    }
}

// The same for per-row run lists: a row counts as touched when it holds any run.
void Widen(const TouchedRuns& touched, int& first, int& last) {
    for (int row = 0; row < int(touched.size()); ++row) {
        if (touched[size_t(row)].empty())
            continue;
        if (first < 0 || row < first)
            first = row;
        last = std::max(last, row);
    }
}

}  // namespace

// An MCU is max sampling factor times 8 pixels on each side, so 2x2 sampling gives 16 x 16. The
// row count rounds up: a stored height of 1000 gives (1000 + 15) / 16 = 63 rows.
MarkChoice::MarkChoice(const jpeg_decompress_struct& info, std::vector<CandidateMark> marks,
                       const Orientation& orientation, const CmykToSrgb* cmyk)
    : marks_(std::move(marks)), sums_(marks_.size()), chosen_(marks_.size(), MarkVariant::Light),
      orientation_(orientation), cmyk_(cmyk), mcuWidth_(info.max_h_samp_factor * DCTSIZE),
      mcuHeight_(info.max_v_samp_factor * DCTSIZE), mcuRows_((orientation.height + mcuHeight_ - 1) / mcuHeight_) {
    // Only the first held row is taken from the looks' layers; the last row they touch is gathered
    // here and then dropped, because holding ends with the last measured row.
    int anyLast = -1;
    for (const CandidateMark& mark : marks_) {
        for (const std::vector<TouchingLayer>& look : mark.looks)
            for (const TouchingLayer& layer : look)
                Widen(layer.touched, firstHeld_, anyLast);
        // A choosing mark's measured rows set the end of holding and may also move its start
        // earlier.
        if (mark.chooses) {
            int first = -1;
            Widen(mark.measured, first, lastMeasured_);
            if (first >= 0 && (firstHeld_ < 0 || first < firstHeld_))
                firstHeld_ = first;
        }
    }
    if (lastMeasured_ < 0) {
        // Nothing to measure (no mark chooses, or none lies on the photograph): a mark that
        // chooses takes its light look, as on the full path, and no row waits.
        firstHeld_ = -1;
        choose();
        return;
    }
    // Tables are looked up only when something is to be measured, one per component by its table
    // number.
    for (int c = 0; c < info.num_components; ++c)
        dequantisers_.emplace_back(info.quant_tbl_ptrs[info.comp_info[c].quant_tbl_no]->quantval);
}

bool MarkChoice::colour() const {
    // Each layer's colour layer is dereferenced, so every layer in a look must carry one.
    for (const CandidateMark& mark : marks_)
        for (const std::vector<TouchingLayer>& look : mark.looks)
            for (const TouchingLayer& layer : look)
                if (!Neutral(*layer.layers.colour))
                    return true;
    return false;
}

// For each choosing mark with a non-empty run in this row, the run is decoded into a strip in
// stored coordinates and clipped to the photograph. With 16-pixel MCUs, columns 2 to 5 on a
// 70-pixel-wide photograph give x 32 and width min(80, 70) - 32 = 38.
bool MarkChoice::measure(Session& s, int row) {
    for (size_t i = 0; i < marks_.size(); ++i) {
        const CandidateMark& mark = marks_[i];
        if (!mark.chooses || size_t(row) >= mark.measured.size())
            continue;
        const TouchedColumns run = mark.measured[size_t(row)];
        if (run.begin == run.end)
            continue;
        Strip strip{nullptr, run.begin * mcuWidth_, 0, row * mcuHeight_, 0};
        strip.width = std::min(run.end * mcuWidth_, orientation_.width) - strip.x;
        strip.height = std::min(mcuHeight_, orientation_.height - strip.y);
        // Four bytes per pixel.
        const size_t bytes = size_t(strip.width) * size_t(strip.height) * 4;
        std::vector<std::uint8_t>* pixels = &stripPixels_;
        // Up to 8 MiB in all, the strip is decoded straight into a new DecodedRun that MarkedRows
        // later copies instead of decoding again; beyond that it goes into the shared scratch
        // buffer, which the next run overwrites.
        if (keptBytes_ + bytes <= kKeptBytes) {
            keptBytes_ += bytes;
            pixels = &decoded_.emplace_back(DecodedRun{row, run.begin, run.end, strip.width, strip.height, {}}).pixels;
        }
        pixels->resize(bytes);
        strip.bits = pixels->data();
        if (!DecodeMcus(s, strip, row, run.begin, run.end, dequantisers_))
            return false;
        // Measured in a copy (turned upright, or brought into sRGB): the decoded pixels are laid on later.
        UprightPart part{strip.x, strip.y, strip.width, strip.height};
        std::uint8_t* measured = strip.bits;
        // band_ holds 32-bit pixels, so it is sized in pixels while the copy is in bytes. Without
        // a turn the strip is copied as it is; with one, TurnUpright fills band_ and says where
        // the part lies upright. The sRGB conversion then runs in place in band_, leaving the kept
        // pixels in the photograph's own numbers.
        if (!orientation_.identity() || cmyk_) {
            if (orientation_.identity()) {
                band_.resize(size_t(strip.width) * size_t(strip.height));
                std::memcpy(band_.data(), strip.bits, bytes);
            } else {
                part = TurnUpright(strip, orientation_, band_);
            }
            measured = reinterpret_cast<std::uint8_t*>(band_.data());
            if (cmyk_)
                cmyk_->convert(measured, measured, part.width * part.height);
        }
        const ImageView view{measured, part.width, part.height, std::int64_t(part.width) * 4, false};
        // The pixels are added at their upright place against the light look's own layer.
        AddFootprint(sums_[i], view, {part.left, part.top}, *mark.underLight);
    }
    return true;
}

// Marks that do not choose keep the Light set in the constructor. The scratch buffers are released
// here, but the kept runs stay for laid().
void MarkChoice::choose() {
    for (size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i].chooses)
            chosen_[i] = ChooseVariant(sums_[i], marks_[i].lightLuminance, marks_[i].darkLuminance);
    decided_ = true;
    stripPixels_ = {};
    band_ = {};
}

MarkedRows MarkChoice::laid(const jpeg_decompress_struct& info, const Layout& layout) const {
    std::vector<MarkLayers> layers;
    std::vector<TouchedRuns> touched;
    for (size_t i = 0; i < marks_.size(); ++i)
        for (const TouchingLayer& layer : marks_[i].looks[chosen_[i] == MarkVariant::Dark ? 1 : 0]) {
            layers.push_back(layer.layers);
            touched.push_back(layer.touched);
        }
    return MarkedRows(info, layout, std::move(layers), orientation_, UniteTouched(touched, mcuRows_), &decoded_);
}

// Marks that do not choose are left empty.
std::vector<std::optional<MarkVariant>> MarkChoice::variants() const {
    std::vector<std::optional<MarkVariant>> variants(marks_.size());
    for (size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i].chooses)
            variants[i] = chosen_[i];
    return variants;
}

}  // namespace bildsiegel::imaging::blocks
