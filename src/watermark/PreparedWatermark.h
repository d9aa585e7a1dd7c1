#pragma once
// The part of the recipe that depends only on the watermark, the photograph's size, fit,
// anchor and shadow: fitted, placed and shadowed once, then blended onto any number of
// same-size photographs at any visibility.

#include "Image.h"
#include "WatermarkSettings.h"

#include <vector>

namespace bildsiegel {

// Pixels [begin, end) of one layer row that have any alpha; a fully transparent row has
// begin == end.
struct CoveredSpan {
    int begin = 0;
    int end = 0;
};

// The fitted, placed and (if asked) shadowed watermark layer.
struct PreparedWatermark {
    Image layer;       // BGRA, straight alpha; with a shadow, 25 px larger on each side
    Point position;    // top-left of `layer` in photo coordinates; may be negative
    bool copyPath = false;  // layer has no alpha channel: copied exactly at visibility 255
    // Per layer row, where it is not transparent; empty means "every pixel may count".
    std::vector<CoveredSpan> covered;
};

// Throws std::bad_alloc when the layer cannot be allocated. An empty watermark or photo
// gives an empty layer, which blends as nothing.
PreparedWatermark PrepareWatermark(const ImageView& watermark, Size photo, const WatermarkSettings& settings);

}  // namespace bildsiegel
