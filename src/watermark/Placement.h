#pragma once
// Where and how large a mark becomes on a photograph once the margin and the relative size
// are taken into account. The size box is a percentage of the photograph itself (or of a
// square of its shorter side), so that "30 % of the shorter side" means that whatever the
// margin; the margin insets an inner area that only moves the mark inward and limits the
// box where it would reach into the margin. The fit rule then fits the mark into the box,
// or, without fitting, only keeps it inside the inner area.
//
// PlacementOn works these out once per photograph; picture and text marks alike take
// their size from PlacedSize, and the anchor and the tiling read the margin from it.

#include "Image.h"
#include "WatermarkSettings.h"

namespace bildsiegel {

// The margin in pixels: marginPerMille tenths of a percent of the shorter side, rounded
// half to even, and never so large that the inner area would vanish (at most
// (shorter side - 1) / 2).
int MarginPixels(Size photo, int marginPerMille);

// The photograph less the margin on every side.
Size InnerArea(Size photo, int margin);

// The box the mark is fitted into when fitting is on: sizePercent of the photograph's
// width and height, or of its shorter side in both directions, each side then limited to
// the inner area; at least 1 x 1. With no margin the limit never applies.
Size SizeBox(Size photo, Size inner, int sizePercent, SizeReference reference);

// The placement rules for one photograph and one set of settings.
struct PlacementArea {
    Size photo;
    int margin = 0;  // MarginPixels; also the gap between tiled copies
    Size inner;      // InnerArea
    // What the mark is fitted into (fit): the size box; otherwise the inner area, which a
    // mark is only reduced to when it does not fit.
    Size box;
    bool fit = true;
};
PlacementArea PlacementOn(Size photo, const WatermarkSettings& settings);

// The mark's size on the photograph from its own extent: an image's pixel size, or a
// text's exact size at its font size (a text is drawn at whatever size this gives). Empty
// for an empty photograph or mark. A mark drawn at its placed size places at that size
// again, so a text layer passes the engine unchanged.
Size PlacedSize(const PlacementArea& area, Extent mark);

// PlacedSize for an image of size `watermark`. With the defaults this is exactly
// FittedWatermarkSize(watermark, photo, fitToPhoto).
Size PlacedWatermarkSize(Size watermark, Size photo, const WatermarkSettings& settings);

}  // namespace bildsiegel
