#include "watermark/FitRule.h"

#include "watermark/Rounding.h"

#include <algorithm>

namespace bildsiegel {

Size FittedWatermarkSize(Size watermark, Size photo, bool fitToPhoto) {
    if (watermark.width <= 0 || watermark.height <= 0 || photo.width <= 0 || photo.height <= 0)
        return watermark;
    return FittedSize({double(watermark.width), double(watermark.height)}, photo, fitToPhoto);
}

Size FittedSize(Extent mark, Size box, bool fitToBox) {
    if (!(mark.width > 0 && mark.height > 0) || box.width <= 0 || box.height <= 0)
        return {};
    const double w = mark.width, h = mark.height;
    const double W = box.width, H = box.height;
    if (w == W && h == H)
        return box;
    // Too large is judged on the size the mark would get, so a text a fraction of a pixel
    // over the box keeps its font size rather than shrinking along its whole length.
    const Size rounded{std::max(RoundHalfToEven(w), 1), std::max(RoundHalfToEven(h), 1)};
    const bool tooLarge = rounded.width > box.width || rounded.height > box.height;
    if (!fitToBox && !tooLarge)
        return rounded;

    const double scale = (w / W > h / H) ? W / w : H / h;
    // The clamp only guards against a product landing a hair above the edge; rounding to
    // nearest already keeps the result inside.
    return {std::clamp(RoundHalfToEven(w * scale), 1, box.width), std::clamp(RoundHalfToEven(h * scale), 1, box.height)};
}

}  // namespace bildsiegel
