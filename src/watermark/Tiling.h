#pragma once
// Tiling: the placed watermark repeated across the whole photograph, one watermark plus
// a gap apart in both directions, starting from the anchored copy.

#include "Image.h"

#include <cstdint>

namespace bildsiegel {

// The copies of a placed layer: at its anchored position plus (i * step.width,
// j * step.height) for every i in [firstColumn, lastColumn] and j in [firstRow, lastRow];
// both ranges hold 0, the anchored copy. The default is that copy alone.
struct TileRange {
    Size step;
    int firstColumn = 0, lastColumn = 0;
    int firstRow = 0, lastRow = 0;

    std::int64_t count() const {
        return static_cast<std::int64_t>(lastColumn - firstColumn + 1) * (lastRow - firstRow + 1);
    }
    friend bool operator==(const TileRange&, const TileRange&) = default;
};

// Every copy whose watermark rectangle (`watermark` at `anchored` plus a multiple of
// watermark + gap; the shadow not counted) overlaps the photograph.
TileRange TileCopies(Point anchored, Size watermark, int gap, Size photo);

}  // namespace bildsiegel
