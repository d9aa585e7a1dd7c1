#pragma once
// Turning a picture mark: the mark, already resampled to its own size on the photograph,
// turned about its centre into a layer the size of its bounding box.
//
// Quarter turns move whole pixels and lose nothing. Other angles are sampled bicubically
// (Catmull-Rom) on premultiplied alpha, so the transparent corners of the box and the
// mark's own transparent parts lend no colour to its edges; the layer has straight alpha
// like every other.

#include "Image.h"
#include "Placement.h"

#include <cstdint>

namespace bildsiegel {

// The size a picture mark is resampled to before turning: its own size on the photograph
// (PlacedTurn::mark) in whole pixels, at least 1 x 1.
Size UprightSize(const PlacedTurn& placed);

// `upright` turned by `angleTenths` (counter-clockwise, tenths of a degree) about its
// centre onto the centre of a transparent layer of size `layer`. A quarter turn whose
// layer fits the turned picture exactly keeps an opaque picture opaque. Returns an empty
// image when either is empty or the memory cannot be had.
Image TurnImage(const ImageView& upright, Size layer, int angleTenths);

// The same a row at a time: row `y` of that layer into `row` (4 * layer.width bytes), for
// the shadow, which reads a layer's rows rather than hold it whole beside its canvas.
void TurnRow(const ImageView& upright, Size layer, int angleTenths, int y, std::uint8_t* row);
// Whether that layer has alpha: only a quarter turn that fills it keeps an opaque picture
// opaque.
bool TurnedHasAlpha(const ImageView& upright, Size layer, int angleTenths);

}  // namespace bildsiegel
