#pragma once
// The dark counterpart of a mark the user made light (or the light one of a dark mark):
// each colour's lightness turned over, L -> 1 - L in the OKLab space, whose L follows
// perceived lightness, while its hue and alpha stay. White becomes black, a pale yellow a
// deep olive, a mid-grey stays as it is. A colour that the turn takes outside sRGB keeps
// its lightness and hue and gives up chroma until it fits.

#include "Blend.h"
#include "Image.h"

namespace bildsiegel {

Bgr InvertLightness(Bgr colour);

// Every pixel of `mark` with its lightness turned over; alpha and size as they were.
// Made once per mark: a colour that repeats is worked out once. Throws std::bad_alloc
// when the image cannot be allocated; an empty mark gives an empty image.
Image DeriveDarkVariant(const ImageView& mark);

}  // namespace bildsiegel
