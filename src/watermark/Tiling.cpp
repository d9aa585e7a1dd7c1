#include "watermark/Tiling.h"

#include <algorithm>

namespace bildsiegel {

namespace {

std::int64_t FloorDivide(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1 : quotient;
}

// The i with start + i * step overlapping [0, photoExtent): start + i * step + extent > 0
// and start + i * step < photoExtent. Always holds 0 for a copy that lies on the photo.
void AxisRange(int start, int extent, int step, int photoExtent, int& first, int& last) {
    first = static_cast<int>(-FloorDivide(static_cast<std::int64_t>(start) + extent - 1, step));
    last = static_cast<int>(FloorDivide(static_cast<std::int64_t>(photoExtent) - start - 1, step));
    first = std::min(first, 0);
    last = std::max(last, 0);
}

}  // namespace

TileRange TileCopies(Point anchored, Size watermark, int gap, Size photo) {
    TileRange range;
    if (watermark.width <= 0 || watermark.height <= 0 || photo.width <= 0 || photo.height <= 0)
        return range;
    range.step = {watermark.width + std::max(gap, 0), watermark.height + std::max(gap, 0)};
    AxisRange(anchored.x, watermark.width, range.step.width, photo.width, range.firstColumn, range.lastColumn);
    AxisRange(anchored.y, watermark.height, range.step.height, photo.height, range.firstRow, range.lastRow);
    return range;
}

}  // namespace bildsiegel
