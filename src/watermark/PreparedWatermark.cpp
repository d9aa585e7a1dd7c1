#include "watermark/PreparedWatermark.h"

namespace bildsiegel {

SharedLayer::SharedLayer(Image image) {
    auto layer = std::make_shared<WatermarkLayer>();
    layer->copyPath = !image.hasAlpha();
    layer->watermarkSize = image.size();
    layer->image = std::move(image);
    layer_ = std::move(layer);
}

const std::vector<CoveredSpan>& SharedLayer::covered() const {
    static const std::vector<CoveredSpan> none;
    return layer_ ? layer_->covered : none;
}

PreparedWatermark PrepareWatermark(const ImageView& watermark, Size photo, const WatermarkSettings& settings) {
    auto layer = std::make_shared<const WatermarkLayer>(
        PrepareWatermarkLayer(watermark, photo, settings.fitToPhoto, settings.shadow));
    const Point position = PlaceLayer(*layer, settings.anchor, photo);
    return {SharedLayer(std::move(layer)), position};
}

}  // namespace bildsiegel
