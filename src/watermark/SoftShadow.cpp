#include "watermark/SoftShadow.h"

#include "watermark/GaussianBlur.h"
#include "watermark/VectorKernels.h"

#include <algorithm>

#if BILDSIEGEL_AVX2_KERNELS
#include <immintrin.h>
#endif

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

// A pixel of the watermark's own area: its own colour over the shadow `s` beneath it.
void ShadePixel(std::uint8_t* pixel, const std::uint8_t* own, int s, bool hasAlpha) {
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

void ShadowOnly(std::uint8_t* pixels, const float* blurred, int from, int to) {
    for (int x = from; x < to; ++x) {
        const std::uint8_t s = BlurredByte(blurred[x]);
        std::uint8_t* pixel = pixels + 4 * x;
        pixel[0] = pixel[1] = pixel[2] = kShadowColour;
        pixel[3] = s;  // 0 where no shadow reaches
    }
}

void ShadeSpan(std::uint8_t* pixels, const float* blurred, const std::uint8_t* source, int width, bool hasAlpha) {
    for (int x = 0; x < width; ++x)
        ShadePixel(pixels + 4 * x, source + 4 * x, BlurredByte(blurred[x]), hasAlpha);
}

#if BILDSIEGEL_AVX2_KERNELS
// BlurredByte of eight floats: the same addition, clamp and truncation.
BILDSIEGEL_TARGET_AVX2 __m256i BlurredBytes(const float* blurred) {
    const __m256 lifted = _mm256_add_ps(_mm256_loadu_ps(blurred), _mm256_set1_ps(0.5f));
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(lifted, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

BILDSIEGEL_TARGET_AVX2 __m256i ShadowPixels(__m256i s) {
    return _mm256_or_si256(_mm256_slli_epi32(s, 24), _mm256_set1_epi32(kShadowColour * 0x010101));
}

BILDSIEGEL_TARGET_AVX2 void ShadowOnlyAvx2(std::uint8_t* pixels, const float* blurred, int from, int to) {
    int x = from;
    for (; x + 8 <= to; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + 4 * x), ShadowPixels(BlurredBytes(blurred + x)));
    ShadowOnly(pixels, blurred, x, to);
}

// Eight pixels at once where each is either background (its shadow alone) or fully
// covered (its own colour); a group with any pixel in between goes pixel by pixel.
BILDSIEGEL_TARGET_AVX2 void ShadeSpanAvx2(std::uint8_t* pixels, const float* blurred, const std::uint8_t* source,
                                          int width, bool hasAlpha) {
    const __m256i threshold = _mm256_set1_epi32(kShadowAlphaThreshold), opaque = _mm256_set1_epi32(255);
    const __m256i opaqueByte = _mm256_set1_epi32(hasAlpha ? 0 : static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * x));
        const __m256i alpha = hasAlpha ? _mm256_srli_epi32(own, 24) : opaque;
        const __m256i background = _mm256_cmpgt_epi32(threshold, alpha);
        const __m256i covered = _mm256_cmpeq_epi32(alpha, opaque);
        if (_mm256_movemask_epi8(_mm256_or_si256(background, covered)) != -1) {
            ShadeSpan(pixels + 4 * x, blurred + x, source + 4 * x, 8, hasAlpha);
            continue;
        }
        const __m256i shadow = ShadowPixels(BlurredBytes(blurred + x));
        const __m256i result = _mm256_blendv_epi8(_mm256_or_si256(own, opaqueByte), shadow, background);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + 4 * x), result);
    }
    ShadeSpan(pixels + 4 * x, blurred + x, source + 4 * x, width - x, hasAlpha);
}
#endif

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
#if BILDSIEGEL_AVX2_KERNELS
    const bool avx2 = UseAvx2Kernels();
    auto shadowOnly = avx2 ? ShadowOnlyAvx2 : ShadowOnly;
    auto shadeSpan = avx2 ? ShadeSpanAvx2 : ShadeSpan;
#else
    auto shadowOnly = ShadowOnly;
    auto shadeSpan = ShadeSpan;
#endif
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
        shadeSpan(row + 4 * kShadowMargin, blurred + kShadowMargin, rows.next(), size.width, hasAlpha);
        shadowOnly(row, blurred, kShadowMargin + size.width, out.width);
    }
    return result;
}

}  // namespace bildsiegel
