/*
 * Measures, in linear light, the mean colour of the photo under a placed watermark and of the mark
 * itself, then picks the light or dark variant by contrast. AddFootprint visits each tiled copy in
 * the placement's inclusive tile range and hands it to AddCopy. AddCopy clips the copy to the part
 * and adds each pixel's linear channels, weighted by the mark's alpha. Several parts can add into
 * one LinearSums; MeasureFootprint is the single-part case at origin zero.
 */
#include "watermark/MarkVariant.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bildsiegel {

namespace {

// One copy of the layer with its top-left at `at`, relative to the part's top-left.
void AddCopy(LinearSums& sums, const ImageView& part, const ImageView& layer, const std::vector<CoveredSpan>& covered,
             std::int64_t atX, std::int64_t atY) {
    // Clips the copy to the part: with the layer 100 wide, atX = -30 and the part 50 wide, left =
    // 30 and right = min(100, 80) = 80, so layer columns 30..79 land on part columns 0..49.
    const std::int64_t firstRow = std::max<std::int64_t>(0, -atY);
    const std::int64_t endRow = std::min<std::int64_t>(layer.height, part.height - atY);
    const std::int64_t left = std::max<std::int64_t>(0, -atX);
    const std::int64_t right = std::min<std::int64_t>(layer.width, part.width - atX);
    if (firstRow >= endRow || left >= right)
        return;
    // The covered spans narrow each row only when there is exactly one span per layer row;
    // otherwise the whole clipped row is read.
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
        const std::uint8_t* photo = part.row(static_cast<int>(y + atY));
        for (int x = begin; x < end; ++x) {
            // A layer without alpha counts every pixel as fully covered, weight 255; each term is
            // at most 255 * 65535.
            const std::uint32_t alpha = layer.hasAlpha ? mark[4 * x + 3] : 255;
            // Photo bytes are B, G, R, A, so p[0] is blue.
            const std::uint8_t* p = photo + 4 * (x + atX);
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

void AddFootprint(LinearSums& sums, const ImageView& part, Point origin, const PreparedWatermark& placed) {
    const ImageView layer = placed.layer.view();
    if (part.empty() || layer.empty())
        return;
    const std::vector<CoveredSpan>& covered = placed.layer.covered();
    const TileRange& tiles = placed.tiles;
    // The tile bounds are inclusive, and origin moves each copy's position into the part's own
    // coordinates.
    for (int j = tiles.firstRow; j <= tiles.lastRow; ++j)
        for (int i = tiles.firstColumn; i <= tiles.lastColumn; ++i)
            AddCopy(sums, part, layer, covered,
                    static_cast<std::int64_t>(placed.position.x) + i * tiles.step.width - origin.x,
                    static_cast<std::int64_t>(placed.position.y) + j * tiles.step.height - origin.y);
}

LinearSums MeasureFootprint(const ImageView& photo, const PreparedWatermark& placed) {
    LinearSums sums;
    AddFootprint(sums, photo, {0, 0}, placed);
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
            // This uses the same alpha weighting as AddCopy, so the mark's mean and the
            // footprint's mean share one scale.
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
    // With no covered photo pixel there is nothing to contrast against, so Light is the default.
    if (background.empty())
        return MarkVariant::Light;
    // Two variants as bright as each other tie before any arithmetic: on i386 the x87 unit
    // keeps one of two equal ratios in extended precision and the other rounded.
    if (darkMark == lightMark)
        return MarkVariant::Light;
    const double under = background.luminance();
    // Dark wins only with strictly greater contrast; equal ratios keep Light.
    return ContrastRatio(darkMark, under) > ContrastRatio(lightMark, under) ? MarkVariant::Dark : MarkVariant::Light;
}

}  // namespace bildsiegel
