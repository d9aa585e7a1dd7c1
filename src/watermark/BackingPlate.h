#pragma once
// The backing plate: a rounded rectangle of one colour laid behind a mark, the way
// agencies set a credit line, so the mark reads on any photograph. It is a layer of its
// own, blended before the mark and at full visibility (its opacity is in its alpha).

#include "Blend.h"
#include "ColourConversion.h"
#include "MarkVariant.h"
#include "PreparedWatermark.h"
#include "WatermarkSettings.h"

#include <optional>

namespace bildsiegel {

inline constexpr int kMaxPlatePaddingPercent = 100;

struct PlateStyle {
    Bgr colour{0, 0, 0};      // behind the light variant; the dark one gets it turned over
    int opacity = 128;        // 0..255
    int paddingPercent = 20;  // 0..kMaxPlatePaddingPercent of the mark's height, on every side
    // Corner radius in percent of the mark's height, at most half the plate's shorter side.
    int radiusPercent = 25;
    friend bool operator==(const PlateStyle&, const PlateStyle&) = default;
};

// The plate `settings` ask for; nothing when they ask for none.
std::optional<PlateStyle> PlateStyleOf(const WatermarkSettings& settings);

// The plate's colour behind `variant`: as given behind the light one, with its lightness
// turned over behind the dark one, so the plate swaps with the mark.
Bgr PlateColour(const PlateStyle& style, MarkVariant variant);

// An opaque-cornered rectangle of `size` with `radius` corners of `colour` at `opacity`,
// the corners anti-aliased by 16 x 16 samples per pixel, counted in integers.
Image DrawPlate(Size size, int radius, Bgr colour, int opacity);

// The plate behind every copy of a placed mark: around the mark itself (a shadow's margin
// not counted), padded on every side by paddingPercent of the mark's height, rounded half
// to even. Empty for an empty mark or a transparent plate. `colours` (may be null) brings
// the plate's colour into a tagged photograph's space, as it does the mark's. Throws
// std::bad_alloc.
PreparedWatermark PreparePlate(const PreparedWatermark& mark, const PlateStyle& style, MarkVariant variant,
                               const ColourConversion* colours = nullptr);

}  // namespace bildsiegel
