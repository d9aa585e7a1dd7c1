#include "watermark/FitRule.h"

#include "watermark/Rounding.h"

#include <algorithm>

namespace bildsiegel {

Size FittedWatermarkSize(Size watermark, Size photo, bool fitToPhoto) {
    if (watermark.width <= 0 || watermark.height <= 0 || photo.width <= 0 || photo.height <= 0)
        return watermark;
    if (watermark == photo)
        return watermark;
    const bool tooLarge = watermark.width > photo.width || watermark.height > photo.height;
    if (!fitToPhoto && !tooLarge)
        return watermark;

    const double w = watermark.width, h = watermark.height;
    const double W = photo.width, H = photo.height;
    const double scale = (w / W > h / H) ? W / w : H / h;
    // The clamp only guards against a product landing a hair above the edge; rounding to
    // nearest already keeps the result inside.
    Size fitted{std::clamp(RoundHalfToEven(w * scale), 1, photo.width),
                std::clamp(RoundHalfToEven(h * scale), 1, photo.height)};
    return fitted;
}

}  // namespace bildsiegel
