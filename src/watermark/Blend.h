#pragma once
// The blend rule by which every layer is drawn: per channel, new = p + floor((c - p) * a / 256),
// with the floor toward minus infinity.

#include "Image.h"
#include "PreparedWatermark.h"

#include <cstdint>

namespace bildsiegel {

struct Bgr {
    std::uint8_t b = 0, g = 0, r = 0;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};

// What transparent parts of a photograph become when it is flattened (the window's
// button-face colour).
inline constexpr Bgr kDefaultBackground{240, 240, 240};

// One channel of the blend rule. C++20 defines >> on a negative value as the arithmetic
// shift, which is the floor that the rule asks for (plain division would truncate).
constexpr std::uint8_t BlendChannel(int photo, int layer, int weight) {
    return static_cast<std::uint8_t>(photo + (((layer - photo) * weight) >> 8));
}

// Draws a photograph that has an alpha channel over `background`; afterwards the view
// is opaque (hasAlpha false, A bytes 255). Pixels with alpha 255 are unchanged.
void FlattenOverBackground(ImageView& photo, Bgr background);

// Blends the prepared layer onto an opaque photograph with weight min(visibility, alpha),
// at its position and at every tiled copy, clipped to the photograph. Only the
// photograph's pixels under the copies are touched.
void BlendWatermark(ImageView photo, const PreparedWatermark& prepared, int visibility);

}  // namespace bildsiegel
