#pragma once
// Where the watermark sits: each anchor is a pair of position codes, resolved against the
// photograph's and the watermark's size at the moment of placing.

#include "Image.h"
#include "WatermarkSettings.h"

#include <cstdint>

namespace bildsiegel {

struct PositionCodes {
    std::int32_t horizontal;
    std::int32_t vertical;
};

PositionCodes AnchorPositionCodes(WatermarkAnchor anchor);

// One axis: a code (kPosLeftOrTop, kPosCenter, kPosRightOrBottom) or a plain coordinate.
// The centre takes (photoExtent - layerExtent) / 2 truncated, so an odd spare pixel ends
// up on the right or bottom side.
int ResolvePositionCode(std::int32_t code, int photoExtent, int layerExtent);

// Top-left corner of a watermark of size `watermark` placed at `anchor` on `photo`, kept
// `margin` pixels from every edge: placed on the inner area, then moved by the margin
// (so the centre does not move).
Point AnchorPosition(WatermarkAnchor anchor, Size photo, Size watermark, int margin = 0);

}  // namespace bildsiegel
