/*
 * Finds which MCUs a placed layer touches, in the stored frame, as per-row lists of half-open
 * column runs, and unites several layers' lists. It also checks a libjpeg header for this path,
 * treats a grey photograph's sampling as 1 x 1, and describes the component layout to encode.
 * Every list built here is sorted and joined per row before it is returned.
 */
#include "imaging/JpegMcuGeometry.h"

#include "imaging/ImageReader.h"

#include <algorithm>
#include <bit>

namespace bildsiegel::imaging::blocks {

namespace {

// Sorts each row's runs and joins those that overlap or meet.
void JoinRuns(TouchedRuns& runs) {
    // Runs are sorted by their start and merged when the next starts at or before the previous
    // end, so [2, 4) and [4, 6) become [2, 6); kept compacts the row in place.
    for (std::vector<TouchedColumns>& row : runs) {
        std::sort(row.begin(), row.end(), [](TouchedColumns a, TouchedColumns b) { return a.begin < b.begin; });
        size_t kept = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            if (kept > 0 && row[i].begin <= row[kept - 1].end)
                row[kept - 1].end = std::max(row[kept - 1].end, row[i].end);
            else
                row[kept++] = row[i];
        }
        row.resize(kept);
    }
}

}  // namespace

TouchedRuns FindTouchedRuns(const PreparedWatermark& placed, const Orientation& orientation, int mcuWidth,
                            int mcuHeight) {
    const int mcuRows = (orientation.height + mcuHeight - 1) / mcuHeight;
    TouchedRuns runs(static_cast<size_t>(mcuRows));
    const ImageView layer = placed.layer.view();
    // An empty layer leaves every row without runs.
    if (layer.empty())
        return runs;
    const Size upright = orientation.upright();
    const std::vector<CoveredSpan>& covered = placed.layer.covered();
    // Covered spans are used only when there is one per layer row; otherwise every layer row
    // counts across its full width.
    const bool haveSpans = covered.size() == size_t(layer.height);
    // One copy's span per MCU row, gathered over its layer rows, then handed on as a run.
    std::vector<TouchedColumns> copy(static_cast<size_t>(mcuRows));
    int firstRow = mcuRows, lastRow = -1;
    // An inclusive pixel rectangle becomes half-open MCU columns: x 30 to 50 with 16-pixel MCUs
    // gives columns 1 to 4, since 50 / 16 + 1 = 4.
    const auto mark = [&](int x0, int x1, int y0, int y1) {  // a stored rectangle, inclusive
        const int c0 = x0 / mcuWidth, c1 = x1 / mcuWidth + 1;
        firstRow = std::min(firstRow, y0 / mcuHeight);
        lastRow = std::max(lastRow, y1 / mcuHeight);
        for (int row = y0 / mcuHeight; row <= y1 / mcuHeight; ++row) {
            TouchedColumns& t = copy[size_t(row)];
            if (t.begin == t.end) {
                t = {c0, c1};
            } else {
                t.begin = std::min(t.begin, c0);
                t.end = std::max(t.end, c1);
            }
        }
    };
    const TileRange& tiles = placed.tiles;
    // Each tiled copy is taken row by row, clipped to the upright frame and mapped to stored
    // coordinates at both ends; a turned frame makes an upright row a stored column, hence the min
    // and max.
    for (int row = tiles.firstRow; row <= tiles.lastRow; ++row)
        for (int column = tiles.firstColumn; column <= tiles.lastColumn; ++column) {
            const int left = placed.position.x + column * tiles.step.width;
            const int top = placed.position.y + row * tiles.step.height;
            for (int ly = 0; ly < layer.height; ++ly) {
                const int uy = top + ly;
                if (uy < 0 || uy >= upright.height)
                    continue;
                int begin = haveSpans ? covered[size_t(ly)].begin : 0;
                int end = haveSpans ? covered[size_t(ly)].end : layer.width;
                begin = std::max(begin + left, 0);
                end = std::min(end + left, upright.width);
                if (begin >= end)
                    continue;
                const Point a = orientation.toStored(begin, uy);
                const Point b = orientation.toStored(end - 1, uy);
                mark(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y));
            }
            // After each copy its spans are pushed and reset, so a copy adds at most one run per
            // MCU row; separate copies merge only where they overlap or meet.
            for (int r = firstRow; r <= lastRow; ++r) {
                TouchedColumns& t = copy[size_t(r)];
                if (t.begin != t.end)
                    runs[size_t(r)].push_back(t);
                t = {};
            }
            firstRow = mcuRows;
            lastRow = -1;
        }
    JoinRuns(runs);
    return runs;
}

// Each row collapses to one span from its first run's start to its last run's end, gaps between
// copies included; the sorted runs make front and back the extremes.
std::vector<TouchedColumns> FindTouchedMcus(const PreparedWatermark& placed, const Orientation& orientation,
                                            int mcuWidth, int mcuHeight) {
    const TouchedRuns runs = FindTouchedRuns(placed, orientation, mcuWidth, mcuHeight);
    std::vector<TouchedColumns> touched(runs.size());
    for (size_t row = 0; row < runs.size(); ++row)
        if (!runs[row].empty())
            touched[row] = {runs[row].front().begin, runs[row].back().end};
    return touched;
}

// Rows beyond mcuRows are dropped; the marks' runs are put together per row and then joined.
TouchedRuns UniteTouched(const std::vector<TouchedRuns>& byMark, int mcuRows) {
    TouchedRuns runs(static_cast<size_t>(mcuRows));
    for (const TouchedRuns& mark : byMark)
        for (size_t row = 0; row < mark.size() && row < runs.size(); ++row)
            runs[row].insert(runs[row].end(), mark[row].begin(), mark[row].end());
    JoinRuns(runs);
    return runs;
}

// A single-component scan is not interleaved, so its MCU is one 8 x 8 block whatever its sampling
// factors; the factors are set to 1 and the MCU rows counted in 8-pixel rows, so a height of 1000
// gives 125.
void TakeGreyAsOneByOne(jpeg_decompress_struct& info) {
    if (info.num_components != 1 || (info.comp_info[0].h_samp_factor == 1 && info.comp_info[0].v_samp_factor == 1))
        return;
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    info.max_h_samp_factor = info.max_v_samp_factor = 1;
    info.total_iMCU_rows = (info.image_height + DCTSIZE - 1) / DCTSIZE;
}

// Returns the reason this path does not apply, or null when it does.
const char* Unsuitable(const jpeg_decompress_struct& info) {
    if (info.data_precision != 8)
        return "not 8 bits per sample";
    if (info.arith_code)
        return "arithmetic coding";
    const bool colour = (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) && info.num_components == 3;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
    const bool cmyk = (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) && info.num_components == 4;
    if (!colour && !grey && !cmyk)
        return "colour model other than grey, YCbCr, RGB, CMYK or YCCK";
    // The product is taken in 64 bits so large dimensions cannot overflow before the comparison.
    if (qint64(info.image_width) * info.image_height > kMaxPixels)
        return "too large";
    for (int c = 0; c < info.num_components; ++c) {
        // The header's table number is read as stored; libjpeg checks it only later.
        const int table = info.comp_info[c].quant_tbl_no;
        if (table < 0 || table >= NUM_QUANT_TBLS || !info.quant_tbl_ptrs[table])
            return "no quantisation table";
        const int h = info.comp_info[c].h_samp_factor, v = info.comp_info[c].v_samp_factor;
        // Each factor must divide the largest and leave a power of two: largest 2 over 1 passes, 3
        // over 1 fails, 4 over 3 fails.
        if (info.max_h_samp_factor % h || info.max_v_samp_factor % v ||
            !std::has_single_bit(unsigned(info.max_h_samp_factor / h)) ||
            !std::has_single_bit(unsigned(info.max_v_samp_factor / v)))
            return "sampling factors other than halves and quarters";
    }
    return nullptr;
}

// With toColour, a grey photograph is laid out as YCbCr; the added chroma takes component 0's
// sampling and table source. Block counts round up: a width of 1000 with h 1 and maxH 2 gives
// (1000 + 15) / 16 = 63 blocks.
Layout LayoutOf(const jpeg_decompress_struct& info, bool toColour) {
    Layout layout;
    layout.model = toColour ? JCS_YCbCr : info.jpeg_color_space;
    layout.components = toColour ? 3 : info.num_components;
    layout.maxH = info.max_h_samp_factor;
    layout.maxV = info.max_v_samp_factor;
    for (int c = 0; c < layout.components; ++c) {
        const jpeg_component_info& source = info.comp_info[c < info.num_components ? c : 0];
        const bool chroma = c >= info.num_components;
        layout.h[c] = source.h_samp_factor;  // a grey's chroma: a block per luma block (see TakeGreyAsOneByOne)
        layout.v[c] = source.v_samp_factor;
        layout.widthInBlocks[c] = int((qint64(info.image_width) * layout.h[c] + 8 * layout.maxH - 1) / (8 * layout.maxH));
        layout.heightInBlocks[c] = int((qint64(info.image_height) * layout.v[c] + 8 * layout.maxV - 1) / (8 * layout.maxV));
        layout.sourceComponent[c] = chroma ? 0 : c;
    }
    return layout;
}

}  // namespace bildsiegel::imaging::blocks
