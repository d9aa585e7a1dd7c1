#pragma once
// Lanczos-3 resampling of a BGRA image, separable, rows first.
//
// The filter runs on premultiplied alpha (in single precision between the passes) and the
// result is converted back to straight alpha: a logo enlarged from sharp transparent
// edges then gets no dark fringe from the colour of its invisible pixels. When reducing,
// the support widens with the scale so that every source pixel contributes.

#include "Image.h"

namespace bildsiegel {

// Returns `source` resampled to `target`; an image without alpha stays opaque. Returns an
// empty image when either size is empty or the memory cannot be had.
Image ResampleLanczos3(const ImageView& source, Size target);

}  // namespace bildsiegel
