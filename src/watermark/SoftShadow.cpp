#include "watermark/SoftShadow.h"

#include "watermark/GaussianBlur.h"

#include <cstring>
#include <vector>

namespace bildsiegel {

namespace {

// One pixel where the watermark's own coverage m lies strictly between 0 and 255: the
// colour is first darkened by the shadow s beneath it, then the watermark is laid over
// that with weight m. Integer forms of floor(k * f + (1 - f) * c) with f = s / 255 and of
// floor(c * e + (1 - e) * t) with e = m / 255, exact where floating point could land a
// hair below a whole number.
void MixOverShadow(std::uint8_t* pixel, int m, int s) {
    for (int c = 0; c < 3; ++c) {
        const int colour = pixel[c];
        const int darkened = (kShadowColour * s + (255 - s) * colour) / 255;
        pixel[c] = static_cast<std::uint8_t>((colour * m + (255 - m) * darkened) / 255);
    }
    pixel[3] = static_cast<std::uint8_t>((m * 255 + s * (255 - m)) / 255);
}

}  // namespace

Image AddSoftShadow(const ImageView& layer) {
    if (layer.empty())
        return {};
    Image result = Image::allocate(layer.width + 2 * kShadowMargin, layer.height + 2 * kShadowMargin, true);
    if (result.empty())
        return result;
    ImageView out = result.view();
    for (int y = 0; y < out.height; ++y)
        std::memset(out.row(y), 0, static_cast<std::size_t>(out.width) * 4);
    for (int y = 0; y < layer.height; ++y) {
        std::uint8_t* target = out.row(y + kShadowMargin) + 4 * kShadowMargin;
        std::memcpy(target, layer.row(y), static_cast<std::size_t>(layer.width) * 4);
        if (!layer.hasAlpha)
            for (int x = 0; x < layer.width; ++x)
                target[4 * x + 3] = 255;
    }

    // The blur needs the untouched alpha; it works on a plane so the colour stays intact.
    std::vector<std::uint8_t> shadow(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = out.row(y);
        std::uint8_t* plane = &shadow[static_cast<std::size_t>(y) * out.width];
        for (int x = 0; x < out.width; ++x)
            plane[x] = row[4 * x + 3];
    }
    GaussianBlurChannel(shadow.data(), out.width, out.height, out.width, 1, kShadowRadius);

    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* row = out.row(y);
        const std::uint8_t* plane = &shadow[static_cast<std::size_t>(y) * out.width];
        for (int x = 0; x < out.width; ++x) {
            std::uint8_t* pixel = row + 4 * x;
            const int alpha = pixel[3];
            const int m = alpha < kShadowAlphaThreshold ? 0 : alpha;
            const int s = plane[x];
            if (m == 255)
                continue;  // the watermark hides its own shadow
            if (m == 0) {
                pixel[0] = pixel[1] = pixel[2] = kShadowColour;
                pixel[3] = static_cast<std::uint8_t>(s);  // 0 where no shadow reaches
            } else {
                MixOverShadow(pixel, m, s);
            }
        }
    }
    return result;
}

}  // namespace bildsiegel
