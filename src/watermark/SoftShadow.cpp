#include "watermark/SoftShadow.h"

#include "watermark/GaussianBlur.h"

#include <algorithm>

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

class ViewRows final : public LayerRows {
public:
    explicit ViewRows(const ImageView& view) : view_(view) {}
    void restart() override { next_ = 0; }
    const std::uint8_t* next() override { return view_.row(next_++); }

private:
    ImageView view_;
    int next_ = 0;
};

}  // namespace

Image AddSoftShadow(const ImageView& layer) {
    if (layer.empty())
        return {};
    ViewRows rows(layer);
    return AddSoftShadow(layer.size(), layer.hasAlpha, rows);
}

Image AddSoftShadow(Size size, bool hasAlpha, LayerRows& rows) {
    if (size.width <= 0 || size.height <= 0)
        return {};
    Image result = Image::allocate(size.width + 2 * kShadowMargin, size.height + 2 * kShadowMargin, true);
    if (result.empty())
        return result;
    const ImageView out = result.view();

    // The result's own memory first holds the watermark's alpha on the enlarged canvas as
    // one float per pixel (4 bytes, as a pixel), which the blur works on in place; the
    // colours and the untouched alpha are read from the layer's rows again when the
    // pixels are written.
    // The bytes of a new[]'d unsigned char array may hold objects of any type.
    const std::int64_t rowFloats = out.width;
    float* plane = reinterpret_cast<float*>(out.data);
    rows.restart();
    for (int y = 0; y < out.height; ++y) {
        float* row = plane + y * rowFloats;
        const int ly = y - kShadowMargin;
        if (ly < 0 || ly >= size.height) {
            std::fill(row, row + out.width, 0.0f);
            continue;
        }
        std::fill(row, row + kShadowMargin, 0.0f);
        std::fill(row + kShadowMargin + size.width, row + out.width, 0.0f);
        const std::uint8_t* source = rows.nextAlpha();
        float* inner = row + kShadowMargin;
        for (int x = 0; x < size.width; ++x)
            inner[x] = hasAlpha ? source[4 * x + 3] : 255.0f;
    }
    GaussianBlurPlane(plane, out.width, out.height, rowFloats, kShadowRadius);

    // Each float is read before its bytes become the pixel.
    auto shadowOnly = [](std::uint8_t* pixels, const float* blurred, int from, int to) {
        for (int x = from; x < to; ++x) {
            const std::uint8_t s = BlurredByte(blurred[x]);
            std::uint8_t* pixel = pixels + 4 * x;
            pixel[0] = pixel[1] = pixel[2] = kShadowColour;
            pixel[3] = s;  // 0 where no shadow reaches
        }
    };
    rows.restart();
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* row = out.row(y);
        const float* blurred = plane + y * rowFloats;
        const int ly = y - kShadowMargin;
        if (ly < 0 || ly >= size.height) {
            shadowOnly(row, blurred, 0, out.width);
            continue;
        }
        shadowOnly(row, blurred, 0, kShadowMargin);
        const std::uint8_t* source = rows.next();
        for (int x = 0; x < size.width; ++x) {
            const int s = BlurredByte(blurred[kShadowMargin + x]);
            std::uint8_t* pixel = row + 4 * (kShadowMargin + x);
            const std::uint8_t* own = source + 4 * x;
            const int alpha = hasAlpha ? own[3] : 255;
            const int m = alpha < kShadowAlphaThreshold ? 0 : alpha;
            if (m == 0) {
                pixel[0] = pixel[1] = pixel[2] = kShadowColour;
                pixel[3] = static_cast<std::uint8_t>(s);
            } else {
                pixel[0] = own[0];
                pixel[1] = own[1];
                pixel[2] = own[2];
                pixel[3] = static_cast<std::uint8_t>(alpha);
                if (m != 255)  // at 255 the watermark hides its own shadow
                    MixOverShadow(pixel, m, s);
            }
        }
        shadowOnly(row, blurred, kShadowMargin + size.width, out.width);
    }
    return result;
}

}  // namespace bildsiegel
