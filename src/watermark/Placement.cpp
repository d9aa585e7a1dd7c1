#include "watermark/Placement.h"

#include "watermark/FitRule.h"
#include "watermark/Rounding.h"

#include <algorithm>
#include <cstdint>

namespace bildsiegel {

namespace {

int PercentOf(int extent, int percent) {
    return static_cast<int>(DivideRoundingHalfToEven(static_cast<std::int64_t>(percent) * extent, 100));
}

}  // namespace

int MarginPixels(Size photo, int marginPerMille) {
    const int shorter = std::min(photo.width, photo.height);
    if (shorter <= 0)
        return 0;
    const int perMille = std::clamp(marginPerMille, 0, kMaxMarginPerMille);
    const auto margin = DivideRoundingHalfToEven(static_cast<std::int64_t>(perMille) * shorter, 1000);
    return static_cast<int>(std::min<std::int64_t>(margin, (shorter - 1) / 2));
}

Size InnerArea(Size photo, int margin) {
    return {photo.width - 2 * margin, photo.height - 2 * margin};
}

Size SizeBox(Size photo, Size inner, int sizePercent, SizeReference reference) {
    const int percent = std::clamp(sizePercent, kMinSizePercent, kMaxSizePercent);
    Size box{PercentOf(photo.width, percent), PercentOf(photo.height, percent)};
    if (reference == SizeReference::ShorterSide)
        box.width = box.height = PercentOf(std::min(photo.width, photo.height), percent);
    // Limiting each side on its own still keeps the fitted mark's aspect ratio: the fit
    // rule scales the watermark into whatever box it gets.
    return {std::clamp(box.width, 1, std::max(inner.width, 1)), std::clamp(box.height, 1, std::max(inner.height, 1))};
}

PlacementArea PlacementOn(Size photo, const WatermarkSettings& settings) {
    PlacementArea area;
    area.photo = photo;
    area.fit = settings.fitToPhoto;
    if (photo.width <= 0 || photo.height <= 0)
        return area;
    area.margin = MarginPixels(photo, settings.marginPerMille);
    area.inner = InnerArea(photo, area.margin);
    area.box = area.fit ? SizeBox(photo, area.inner, settings.sizePercent, settings.sizeReference) : area.inner;
    return area;
}

Size PlacedSize(const PlacementArea& area, Extent mark) {
    if (area.photo.width <= 0 || area.photo.height <= 0 || !(mark.width > 0 && mark.height > 0))
        return {};
    return FittedSize(mark, area.box, area.fit);
}

Size PlacedWatermarkSize(Size watermark, Size photo, const WatermarkSettings& settings) {
    return PlacedSize(PlacementOn(photo, settings), {double(watermark.width), double(watermark.height)});
}

}  // namespace bildsiegel
