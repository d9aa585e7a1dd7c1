#pragma once
// The expensive, anchor-independent part of the recipe: the watermark fitted to a photo
// size and, if asked, given its soft shadow. Every anchor of that size shares it; only the
// position, which is cheap, differs.

#include "Image.h"
#include "Placement.h"
#include "WatermarkSettings.h"

#include <cstddef>
#include <vector>

namespace bildsiegel {

// Pixels [begin, end) of one layer row that have any alpha; a fully transparent row has
// begin == end.
struct CoveredSpan {
    int begin = 0;
    int end = 0;
    bool operator==(const CoveredSpan&) const = default;
};

struct WatermarkLayer {
    Image image;          // BGRA, straight alpha; with a shadow, `margin` larger on each side
    Size watermarkSize;   // the fitted watermark itself, without the shadow's margin
    int margin = 0;       // kShadowMargin with a shadow, else 0
    bool copyPath = false;  // image has no alpha channel: copied exactly at visibility 255
    // Per image row, where it is not transparent; empty means "every pixel may count".
    std::vector<CoveredSpan> covered;
};

// The size of the layer's image for a watermark placed at `fitted` (PlacedWatermarkSize),
// known before it is prepared.
Size LayerImageSize(Size fitted, bool shadow);
// Bytes a layer of that image size holds (pixels and coverage).
std::size_t LayerBytes(Size image);

// The watermark resampled to `fitted` (left as it is when that is its own size), without
// shadow. Throws std::bad_alloc when the memory cannot be had. An empty watermark or
// size gives an empty layer.
WatermarkLayer PrepareFittedLayer(const ImageView& watermark, Size fitted);
// A fitted layer (from PrepareFittedLayer) with its soft shadow; the fitted layer is only
// read, so a cached one serves. Throws std::bad_alloc.
WatermarkLayer AddShadowToLayer(const WatermarkLayer& fitted);
// The watermark resampled to `fitted` with its soft shadow, the same pixels as
// AddShadowToLayer(PrepareFittedLayer(...)) without holding the fitted layer beside them.
WatermarkLayer PrepareShadowedLayer(const ImageView& watermark, Size fitted);
WatermarkLayer PrepareWatermarkLayer(const ImageView& watermark, Size fitted, bool shadow);

// A turned mark's layer: the watermark resampled to `upright` (the turn's UprightSize)
// and turned into a layer of `placed.layer`, then given its shadow if asked; the shadow
// falls around the turned mark. Unturned, PrepareWatermarkLayer(watermark, placed.layer,
// shadow). Throws std::bad_alloc.
WatermarkLayer PrepareTurnedLayer(const ImageView& watermark, const PlacedTurn& placed, bool shadow);

// Top-left of the layer's image in photo coordinates: the fitted watermark is placed by
// the anchor rule inside the margin of `settings`, and a shadow's margin reaches up and
// left of it.
Point PlaceLayer(const WatermarkLayer& layer, Size photo, const WatermarkSettings& settings);

}  // namespace bildsiegel
