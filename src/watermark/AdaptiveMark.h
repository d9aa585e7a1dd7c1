#pragma once
// A picture mark that may change with the photograph: laid light or dark, whichever
// stands out more against what lies under it, and optionally on a backing plate. Both
// variants keep their own cache, so each is fitted once per photo size, and the
// luminance of each is measured once, when the mark is made.

#include "BackingPlate.h"
#include "Blend.h"
#include "ColourConversion.h"
#include "Image.h"
#include "Luminance.h"
#include "MarkVariant.h"
#include "PreparedWatermark.h"
#include "WatermarkCache.h"
#include "WatermarkSettings.h"

#include <memory>
#include <optional>

namespace bildsiegel {

class AdaptiveMark {
public:
    // `adapt` false: always the light variant (the mark as given), only the plate added.
    // `dark` empty: derived from `light` by turning its lightness over. Throws
    // std::bad_alloc when the derived variant cannot be allocated.
    AdaptiveMark(Image light, Image dark, bool adapt, std::optional<PlateStyle> plate = std::nullopt);

    bool adapts() const { return adapt_; }
    const std::optional<PlateStyle>& plate() const { return plate_; }
    WatermarkCache& cache(MarkVariant variant) { return variant == MarkVariant::Dark ? dark_ : light_; }
    double luminance(MarkVariant variant) const {
        return variant == MarkVariant::Dark ? darkLuminance_ : lightLuminance_;
    }

private:
    bool adapt_;
    std::optional<PlateStyle> plate_;
    WatermarkCache dark_;  // made from the light variant's pixels, so before they move in
    WatermarkCache light_;
    double lightLuminance_;
    double darkLuminance_;
};

struct AdaptedPlacement {
    MarkVariant variant = MarkVariant::Light;
    std::shared_ptr<const PreparedWatermark> mark;  // the chosen variant, placed
    PreparedWatermark plate;                        // empty without a plate
};

// The light variant placed for `photo` with `settings`: where the measurement reads.
std::shared_ptr<const PreparedWatermark> PlaceLightVariant(AdaptiveMark& mark, Size photo,
                                                           const WatermarkSettings& settings,
                                                           const ColourConversion* colours = nullptr);

// The choice from what was measured under the light variant's footprint (MeasureFootprint
// or AddFootprint strip by strip), and the chosen variant and its plate placed.
AdaptedPlacement PlaceAdapted(AdaptiveMark& mark, const LinearSums& under, Size photo,
                              const WatermarkSettings& settings, const ColourConversion* colours = nullptr);

// Measures the opaque `photo` under the light variant and places the chosen variant.
AdaptedPlacement PlaceAdapted(AdaptiveMark& mark, const ImageView& photo, const WatermarkSettings& settings,
                              const ColourConversion* colours = nullptr);

// Blends a placement: the plate at full visibility (its opacity is its alpha), then the
// mark at `visibility`.
void BlendAdapted(ImageView photo, const AdaptedPlacement& placed, int visibility);

// ComposeWatermark for an adaptive mark: flattens, measures, chooses, blends. An empty
// photograph or mark blends nothing and gives the light variant with no layers.
AdaptedPlacement ComposeAdapted(ImageView& photo, AdaptiveMark& mark, const WatermarkSettings& settings,
                                Bgr background = kDefaultBackground, const ColourConversion* colours = nullptr);

}  // namespace bildsiegel
