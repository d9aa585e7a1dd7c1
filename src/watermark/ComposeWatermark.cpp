#include "watermark/ComposeWatermark.h"

namespace bildsiegel {

void ComposeWatermark(ImageView& photo, WatermarkCache& watermark, const WatermarkSettings& settings, Bgr background) {
    if (photo.empty())
        return;
    if (photo.hasAlpha)
        FlattenOverBackground(photo, background);
    if (watermark.watermark().empty())
        return;
    const auto prepared = watermark.prepared(photo.size(), settings);
    BlendWatermark(photo, *prepared, settings.visibility);
}

}  // namespace bildsiegel
