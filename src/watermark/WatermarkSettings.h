#pragma once
// How the watermark is laid onto a photograph. The watermark file itself is chosen by
// the caller; the engine receives its pixels.

#include <cstdint>

namespace bildsiegel {

// The nine placements on a 3 x 3 grid, in the order of the window's radio buttons.
enum class WatermarkAnchor {
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    Center,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

// Position codes by which a layer is placed against the photograph: the largest 32-bit
// signed integer minus 11, 10 and 9. Smaller values are plain coordinates.
inline constexpr std::int32_t kPosLeftOrTop = 2147483636;
inline constexpr std::int32_t kPosCenter = 2147483637;
inline constexpr std::int32_t kPosRightOrBottom = 2147483638;

struct WatermarkSettings {
    int visibility = 150;   // 0..255: weight is min(visibility, watermark alpha)
    bool fitToPhoto = true;  // scale up or down to reach two opposite edges
    WatermarkAnchor anchor = WatermarkAnchor::Center;
    bool shadow = false;     // soft shadow of radius 10 around the watermark

    friend bool operator==(const WatermarkSettings&, const WatermarkSettings&) = default;
};

}  // namespace bildsiegel
