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
//
// A turned mark is sized by its bounding box: the box of the turned rectangle is what is
// fitted, kept inside the inner area, anchored and tiled, so a turned mark never reaches
// into the margin. PlacedTurn gives that box and the mark's own size inside it, and
// MarkToLayer how to draw the mark into it; a picture, a text and a vector mark all take
// them from here.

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
    int angleTenths = 0;  // clamped to -kMaxAngleTenths..kMaxAngleTenths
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

// The bounding box of `mark` turned about its centre by `angleTenths` tenths of a degree;
// quarter turns swap or keep the sides exactly.
Extent TurnedExtent(Extent mark, int angleTenths);

// Whether a mark at this angle is turned at all (only 0 is not).
inline bool IsTurned(int angleTenths) { return angleTenths != 0; }

// A mark placed at an angle: the layer it is drawn into and its own size in there.
struct PlacedTurn {
    // The turned mark's bounding box in whole pixels: the layer, which the anchor, the
    // margin and the tiling place as they place an upright mark.
    Size layer;
    // The mark's own size on the photograph before turning, not rounded: the one scale
    // that fits its turned box into `layer`. A quarter turn fills `layer` exactly (its
    // sides swapped for 90 degrees), as an upright mark fills its placed size.
    Extent mark;
    int angleTenths = 0;
};

// The placement of a mark of extent `mark` at the area's angle. Unturned, `layer` is
// PlacedSize and `mark` that size. Empty as PlacedSize is.
PlacedTurn PlacedTurned(const PlacementArea& area, Extent mark);

// An affine map in QTransform's convention: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// From the mark's own coordinates (0..mark.width, 0..mark.height, y down) into the layer:
// the mark's centre onto the layer's, turned counter-clockwise as seen on the photograph.
Affine MarkToLayer(const PlacedTurn& placed);

// PlacedTurned for an image of size `watermark`.
PlacedTurn PlacedWatermarkTurn(Size watermark, Size photo, const WatermarkSettings& settings);

}  // namespace bildsiegel
