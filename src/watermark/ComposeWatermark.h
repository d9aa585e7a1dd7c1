#pragma once
// The one recipe that lays a watermark onto a photograph, split so that the work that
// does not depend on the photograph's pixels, the visibility, the anchor or tiling
// (fitting and the soft shadow) is done once and reused: a batch of same-size
// photographs, a drag of the visibility bar, a change of anchor and every tiled copy
// then cost only the blend.

#include "Anchor.h"
#include "Blend.h"
#include "FitRule.h"
#include "Image.h"
#include "Placement.h"
#include "PreparedWatermark.h"
#include "Tiling.h"
#include "WatermarkCache.h"
#include "WatermarkSettings.h"

#include <memory>

namespace bildsiegel {

// The whole recipe: flattens a photograph with transparency over `background`, then
// blends the watermark prepared for its size. The photograph is changed in place and
// keeps its size; afterwards it is opaque, 8 bits per channel. An empty photograph or
// watermark leaves the photograph as it is (apart from the flattening).
// Returns the placed layer, so a caller that keeps the photograph can tell which pixels
// changed (PlacedBounds); null when nothing was blended.
// `colours` (may be null) brings the watermark into a tagged photograph's colour space
// before the blend, whose rule stays the same; null composes exactly as for sRGB.
// Throws std::bad_alloc when the watermark layer for this size cannot be prepared.
std::shared_ptr<const PreparedWatermark> ComposeWatermark(ImageView& photo, WatermarkCache& watermark,
                                                          const WatermarkSettings& settings,
                                                          Bgr background = kDefaultBackground,
                                                          const ColourConversion* colours = nullptr);

}  // namespace bildsiegel
