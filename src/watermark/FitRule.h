#pragma once
// How large the watermark becomes on a photograph: scaled up or down (aspect ratio kept)
// until it touches two opposite edges when fitting is on, otherwise reduced only when it
// is wider or taller than the photograph.

#include "Image.h"

namespace bildsiegel {

// Size of the watermark after the fit rule; the photograph's size is never exceeded.
// Equal sizes are returned unchanged so that the caller can skip resampling.
Size FittedWatermarkSize(Size watermark, Size photo, bool fitToPhoto);

// The same rule for an extent that need not be whole pixels (a text's size at its font
// size): the one rounding, half to even, is taken after scaling; at least 1 x 1. For whole
// extents the result equals FittedWatermarkSize's.
Size FittedSize(Extent mark, Size box, bool fitToBox);

}  // namespace bildsiegel
