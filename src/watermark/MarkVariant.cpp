#include "watermark/MarkVariant.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bildsiegel {

namespace {

// One copy of the layer with its top-left at `at` (photo coordinates), over the strip.
void AddCopy(LinearSums& sums, const ImageView& rows, int top, const ImageView& layer,
             const std::vector<CoveredSpan>& covered, Point at) {
    const std::int64_t firstRow = std::max<std::int64_t>({0, static_cast<std::int64_t>(top) - at.y});
    const std::int64_t endRow =
        std::min<std::int64_t>(layer.height, static_cast<std::int64_t>(top) + rows.height - at.y);
    const std::int64_t left = std::max<std::int64_t>(0, -static_cast<std::int64_t>(at.x));
    const std::int64_t right = std::min<std::int64_t>(layer.width, static_cast<std::int64_t>(rows.width) - at.x);
    if (firstRow >= endRow || left >= right)
        return;
    const bool haveSpans = covered.size() == static_cast<std::size_t>(layer.height);
    const std::uint16_t* linear = kSrgbToLinear.data();
    // Summed locally, in registers, and added once per copy.
    std::uint64_t red = 0, green = 0, blue = 0, weight = 0;
    for (auto y = static_cast<int>(firstRow); y < endRow; ++y) {
        int begin = static_cast<int>(left), end = static_cast<int>(right);
        if (haveSpans) {
            begin = std::max(begin, covered[static_cast<std::size_t>(y)].begin);
            end = std::min(end, covered[static_cast<std::size_t>(y)].end);
        }
        const std::uint8_t* mark = layer.row(y);
        const std::uint8_t* photo = rows.row(y + at.y - top);
        for (int x = begin; x < end; ++x) {
            const std::uint32_t alpha = layer.hasAlpha ? mark[4 * x + 3] : 255;
            const std::uint8_t* p = photo + 4 * (static_cast<std::ptrdiff_t>(x) + at.x);
            blue += alpha * linear[p[0]];
            green += alpha * linear[p[1]];
            red += alpha * linear[p[2]];
            weight += alpha;
        }
    }
    sums.red += red;
    sums.green += green;
    sums.blue += blue;
    sums.weight += weight;
}

}  // namespace

void AddFootprint(LinearSums& sums, const ImageView& rows, int top, const PreparedWatermark& placed) {
    const ImageView layer = placed.layer.view();
    if (rows.empty() || layer.empty())
        return;
    const std::vector<CoveredSpan>& covered = placed.layer.covered();
    const TileRange& tiles = placed.tiles;
    for (int j = tiles.firstRow; j <= tiles.lastRow; ++j)
        for (int i = tiles.firstColumn; i <= tiles.lastColumn; ++i)
            AddCopy(sums, rows, top, layer, covered,
                    {placed.position.x + i * tiles.step.width, placed.position.y + j * tiles.step.height});
}

LinearSums MeasureFootprint(const ImageView& photo, const PreparedWatermark& placed) {
    LinearSums sums;
    AddFootprint(sums, photo, 0, placed);
    return sums;
}

LinearSums MeasureMark(const ImageView& mark) {
    LinearSums sums;
    if (mark.empty())
        return sums;
    const std::uint16_t* linear = kSrgbToLinear.data();
    for (int y = 0; y < mark.height; ++y) {
        const std::uint8_t* p = mark.row(y);
        for (int x = 0; x < mark.width; ++x, p += 4) {
            const std::uint32_t alpha = mark.hasAlpha ? p[3] : 255;
            sums.blue += alpha * linear[p[0]];
            sums.green += alpha * linear[p[1]];
            sums.red += alpha * linear[p[2]];
            sums.weight += alpha;
        }
    }
    return sums;
}

MarkVariant ChooseVariant(const LinearSums& background, double lightMark, double darkMark) {
    if (background.empty())
        return MarkVariant::Light;
    const double under = background.luminance();
    return ContrastRatio(darkMark, under) > ContrastRatio(lightMark, under) ? MarkVariant::Dark : MarkVariant::Light;
}

}  // namespace bildsiegel
