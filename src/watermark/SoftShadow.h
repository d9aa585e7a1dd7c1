#pragma once
// The soft shadow a watermark casts: a dark halo made from its own alpha channel.
//
// The layer is copied onto a canvas kShadowMargin pixels larger on every side; its blurred
// alpha becomes black shadow wherever the watermark itself is (almost) transparent, while
// the watermark stays on top. The result is drawn kShadowMargin pixels up and left of the
// watermark's own position, so the watermark does not move.

#include "Image.h"

namespace bildsiegel {

inline constexpr int kShadowRadius = 10;           // standard deviation of the blur
inline constexpr int kShadowMargin = 25;           // half of 5 * radius, on every side
inline constexpr int kShadowAlphaThreshold = 50;   // alpha below this counts as background
inline constexpr std::uint8_t kShadowColour = 0;   // black, full intensity

// Returns the layer with its shadow, kShadowMargin larger on every side and with alpha.
// Returns an empty image for an empty layer or when the memory cannot be had.
Image AddSoftShadow(const ImageView& layer);

}  // namespace bildsiegel
