#pragma once
// Keeping a mark legible on every photograph: what lies under the placed mark is measured
// (its luminance in linear light, each pixel weighted by how much of the mark covers it)
// and the mark is laid in whichever of its two variants stands out more against that.
// The light variant is the user's own mark; the dark one a second file or one derived
// from the first (DarkVariant.h).

#include "Image.h"
#include "Luminance.h"
#include "PreparedWatermark.h"

namespace bildsiegel {

enum class MarkVariant {
    Light,  // the user's own mark
    Dark,   // its counterpart for bright photographs
};

// Adds what lies under the placed layer within `part`, the photograph's pixels from
// `origin` on (the whole photograph, a strip of rows as a decoder hands them out, or the
// rectangle under the mark): each pixel's colour in linear light, weighted by the alpha
// of every copy of the layer that covers it. Only those pixels are read. The photograph
// is taken as opaque (flattened already); its alpha byte is not read. Parts that do not
// overlap, added in any order, sum to the same as the whole photograph at once.
void AddFootprint(LinearSums& sums, const ImageView& part, Point origin, const PreparedWatermark& placed);

// The same for a whole photograph.
LinearSums MeasureFootprint(const ImageView& photo, const PreparedWatermark& placed);

// The mark's own colour: its pixels in linear light weighted by their alpha (every pixel
// fully when the image has no alpha).
LinearSums MeasureMark(const ImageView& mark);

// The variant whose luminance contrasts more with the background's; on a tie, and when
// nothing was measured (the mark lies off the photograph or is transparent), the light
// one, which is what the user made.
MarkVariant ChooseVariant(const LinearSums& background, double lightMark, double darkMark);

}  // namespace bildsiegel
