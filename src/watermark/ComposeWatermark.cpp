/*
 * Flattens any transparency, takes the watermark layer prepared for the photograph's size from the
 * cache, then blends it at the chosen visibility.
 */
#include "watermark/ComposeWatermark.h"

namespace bildsiegel {

std::shared_ptr<const PreparedWatermark> ComposeWatermark(ImageView& photo, WatermarkCache& watermark,
                                                          const WatermarkSettings& settings, Bgr background,
                                                          const ColourConversion* colours) {
    if (photo.empty())
        return nullptr;
    if (photo.hasAlpha)
        FlattenOverBackground(photo, background);
    // Checked after flattening, so a photograph with alpha ends up opaque even when there is no
    // watermark to blend.
    if (watermark.watermark().empty())
        return nullptr;
    std::shared_ptr<const PreparedWatermark> placed = watermark.prepared(photo.size(), settings, colours);
    BlendWatermark(photo, *placed, settings.visibility);
    return placed;
}

}  // namespace bildsiegel
