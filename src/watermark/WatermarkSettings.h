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

// What a relative watermark size is measured against.
enum class SizeReference {
    Photo,        // the photograph's width and height each (not the area inside the margin)
    ShorterSide,  // a square of the photograph's shorter side: portrait and landscape alike
};

// Whether the mark is laid as the user made it, or per photograph in whichever of its
// light and dark variants stands out more against what lies under it (MarkVariant.h).
enum class MarkAdaptation {
    Off,
    LightDark,
};

inline constexpr int kMaxMarginPerMille = 250;  // 25.0 % of the shorter side
inline constexpr int kMinSizePercent = 1;
inline constexpr int kMaxSizePercent = 100;
inline constexpr int kMaxAngleTenths = 1800;  // 180.0 degrees either way

// The defaults of the placement fields (no margin, full size against the photograph, no
// tiling) give exactly the pixels the program gave before they existed.
struct WatermarkSettings {
    int visibility = 150;   // 0..255: weight is min(visibility, watermark alpha)
    bool fitToPhoto = true;  // scale up or down to reach two opposite edges of the size box
    WatermarkAnchor anchor = WatermarkAnchor::Center;
    bool shadow = false;     // soft shadow of radius 10 around the watermark
    // Distance from the photograph's edges in tenths of a percent of its shorter side
    // (0..250, i.e. 0.0 to 25.0 %); also the gap between tiled copies.
    int marginPerMille = 0;
    int sizePercent = 100;  // 1..100 of the reference; applies only when fitting
    SizeReference sizeReference = SizeReference::Photo;
    bool tile = false;      // repeat the placed watermark across the whole photograph
    // -1800..1800: tenths of a degree, positive turns counter-clockwise (45.0 rises to the
    // right). The mark turns about its centre; the size rules, the anchor and the tiling
    // take the turned mark's bounding box.
    int angleTenths = 0;
    MarkAdaptation adapt = MarkAdaptation::Off;
    // A rounded plate behind the mark (BackingPlate.h), swapped with the light/dark choice.
    bool plate = false;
    std::uint32_t plateColour = 0x80000000;  // 0xAARRGGBB, the alpha its opacity: black at half
    int platePaddingPercent = 20;            // of the mark's height, on every side

    friend bool operator==(const WatermarkSettings&, const WatermarkSettings&) = default;
};

}  // namespace bildsiegel
