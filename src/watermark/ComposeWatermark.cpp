#include "watermark/ComposeWatermark.h"

namespace bildsiegel {

void ComposeWatermark(ImageView& photo, WatermarkCache& watermark, const WatermarkSettings& settings, Bgr background) {
    if (photo.empty())
        return;
    if (photo.hasAlpha)
        FlattenOverBackground(photo, background);
    if (watermark.watermark().empty())
        return;
    std::shared_ptr<const WatermarkLayer> layer = watermark.layer(photo.size(), settings.fitToPhoto, settings.shadow);
    const Point position = PlaceLayer(*layer, settings.anchor, photo.size());
    BlendWatermark(photo, PreparedWatermark{SharedLayer(std::move(layer)), position}, settings.visibility);
}

}  // namespace bildsiegel
