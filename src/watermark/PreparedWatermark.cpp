#include "watermark/PreparedWatermark.h"

#include "watermark/Anchor.h"
#include "watermark/FitRule.h"
#include "watermark/LanczosResample.h"
#include "watermark/SoftShadow.h"

#include <new>

namespace bildsiegel {

namespace {

Image RequireAllocated(Image image) {
    if (image.empty())
        throw std::bad_alloc();
    return image;
}

std::vector<CoveredSpan> FindCoveredSpans(const ImageView& layer) {
    std::vector<CoveredSpan> spans(static_cast<std::size_t>(layer.height));
    for (int y = 0; y < layer.height; ++y) {
        const std::uint8_t* row = layer.row(y);
        int begin = 0, end = layer.width;
        while (begin < end && row[4 * begin + 3] == 0) ++begin;
        while (end > begin && row[4 * (end - 1) + 3] == 0) --end;
        spans[static_cast<std::size_t>(y)] = {begin, end};
    }
    return spans;
}

}  // namespace

PreparedWatermark PrepareWatermark(const ImageView& watermark, Size photo, const WatermarkSettings& settings) {
    PreparedWatermark prepared;
    if (watermark.empty() || photo.width <= 0 || photo.height <= 0)
        return prepared;

    const Size fitted = FittedWatermarkSize(watermark.size(), photo, settings.fitToPhoto);
    Image layer = fitted == watermark.size() ? RequireAllocated(Image::copyOf(watermark))
                                             : RequireAllocated(ResampleLanczos3(watermark, fitted));
    if (!layer.hasAlpha()) {
        // The A byte of an opaque image carries nothing; the blend reads it as full coverage.
        ImageView view = layer.view();
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x)
                view.row(y)[4 * x + 3] = 255;
    }
    prepared.position = AnchorPosition(settings.anchor, photo, fitted);

    if (settings.shadow) {
        layer = RequireAllocated(AddSoftShadow(layer.view()));
        prepared.position.x -= kShadowMargin;
        prepared.position.y -= kShadowMargin;
    }
    prepared.copyPath = !layer.hasAlpha();
    prepared.covered = FindCoveredSpans(layer.view());
    prepared.layer = std::move(layer);
    return prepared;
}

}  // namespace bildsiegel
