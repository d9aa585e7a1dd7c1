#pragma once
// How large the watermark becomes on a photograph once the margin and the relative size
// are taken into account. The size box is a percentage of the photograph itself (or of a
// square of its shorter side), so that "30 % of the shorter side" means that whatever the
// margin; the margin insets an inner area that only moves the mark inward and limits the
// box where it would reach into the margin. The fit rule then fits the watermark into the
// box, or, without fitting, only keeps it inside the inner area.

#include "Image.h"
#include "WatermarkSettings.h"

namespace bildsiegel {

// The margin in pixels: marginPerMille tenths of a percent of the shorter side, rounded
// half to even, and never so large that the inner area would vanish (at most
// (shorter side - 1) / 2).
int MarginPixels(Size photo, int marginPerMille);

// The photograph less the margin on every side.
Size InnerArea(Size photo, int margin);

// The box the watermark is fitted into when fitting is on: sizePercent of the
// photograph's width and height, or of its shorter side in both directions, each side
// then limited to the inner area; at least 1 x 1. With no margin the limit never applies.
// The one rule for picture and text marks alike.
Size SizeBox(Size photo, Size inner, int sizePercent, SizeReference reference);

// The watermark's size on `photo` under all three rules (margin, size box, fit); empty
// for an empty photo or watermark. With the defaults this is exactly
// FittedWatermarkSize(watermark, photo, fitToPhoto).
Size PlacedWatermarkSize(Size watermark, Size photo, const WatermarkSettings& settings);

}  // namespace bildsiegel
