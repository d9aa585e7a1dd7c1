// Placeholder until the engine lands; keeps the tree linkable.
#include "watermark/ComposeWatermark.h"

namespace bildsiegel {
Size FittedWatermarkSize(Size watermark, Size, bool) { return watermark; }
Point AnchorPosition(WatermarkAnchor, Size, Size) { return {}; }
PreparedWatermark PrepareWatermark(const ImageView& watermark, Size, const WatermarkSettings&) {
    return {Image::copyOf(watermark), {}, !watermark.hasAlpha};
}
void FlattenOverBackground(ImageView&, Bgr) {}
void BlendWatermark(ImageView, const PreparedWatermark&, int) {}
WatermarkCache::WatermarkCache(Image watermark, std::size_t capacity) : watermark_(std::move(watermark)), capacity_(capacity) {}
std::shared_ptr<const PreparedWatermark> WatermarkCache::prepared(Size photo, const WatermarkSettings& s) {
    return std::make_shared<PreparedWatermark>(PrepareWatermark(watermark_.view(), photo, s));
}
void ComposeWatermark(ImageView&, WatermarkCache&, const WatermarkSettings&, Bgr) {}
}  // namespace bildsiegel
