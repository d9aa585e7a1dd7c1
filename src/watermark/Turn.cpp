#include "watermark/Turn.h"

#include "watermark/Placement.h"
#include "watermark/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bildsiegel {

namespace {

bool QuarterFits(const ImageView& upright, Size layer, int angleTenths) {
    if (angleTenths % 900 != 0)
        return false;
    const bool sideways = angleTenths % 1800 != 0;
    return (sideways ? Size{upright.height, upright.width} : upright.size()) == layer;
}

// A quarter turn moves pixel (x, y) of the picture to a place of its own in the layer.
void TurnQuarterRow(const ImageView& upright, int layerWidth, int angleTenths, int y, std::uint8_t* row) {
    const int w = upright.width, h = upright.height;
    auto* out = reinterpret_cast<std::uint32_t*>(row);
    for (int x = 0; x < layerWidth; ++x) {
        int sx = 0, sy = 0;
        switch (angleTenths) {
        case 900: sx = w - 1 - y; sy = x; break;     // the top right corner comes to the top left
        case -900: sx = y; sy = h - 1 - x; break;    // the bottom left corner comes to the top left
        case 0: sx = x; sy = y; break;
        default: sx = w - 1 - x; sy = h - 1 - y; break;  // half a turn
        }
        out[x] = reinterpret_cast<const std::uint32_t*>(upright.row(sy))[sx];
    }
}

// Catmull-Rom weights for the four pixels around a sample `t` (0..1) past the second.
void CubicWeights(float t, float w[4]) {
    const float t2 = t * t, t3 = t2 * t;
    w[0] = 0.5f * (-t3 + 2 * t2 - t);
    w[1] = 0.5f * (3 * t3 - 5 * t2 + 2);
    w[2] = 0.5f * (-3 * t3 + 4 * t2 + t);
    w[3] = 0.5f * (t3 - t2);
}

std::uint8_t ToByte(float value) { return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); }

// One layer pixel from the 4 x 4 picture pixels from (x0 - 1, y0 - 1), any of which may lie
// outside the picture (and count as transparent).
void SampleNearEdge(const ImageView& upright, int x0, int y0, const float wx[4], const float wy[4], std::uint8_t* out) {
    float sum[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j) {
        const int sy = y0 - 1 + j;
        if (sy < 0 || sy >= upright.height)
            continue;
        const std::uint8_t* row = upright.row(sy);
        float line[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const int sx = x0 - 1 + i;
            if (sx < 0 || sx >= upright.width)
                continue;
            const std::uint8_t* p = row + 4 * sx;
            const float a = upright.hasAlpha ? p[3] : 255.0f;
            const float weight = wx[i] * a;
            line[0] += weight * p[0];
            line[1] += weight * p[1];
            line[2] += weight * p[2];
            line[3] += wx[i] * a;
        }
        for (int k = 0; k < 4; ++k)
            sum[k] += wy[j] * line[k];
    }
    // sum[k] is the colour times the alpha (both 0..255) summed with the weights, sum[3]
    // the alpha so summed: their quotient is the straight colour. The cubic overshoots at
    // hard edges; the quotient is taken before alpha is clamped, so a uniform colour stays
    // that colour right up to the edge.
    if (sum[3] < 0.5f) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    for (int k = 0; k < 3; ++k)
        out[k] = ToByte(sum[k] / sum[3]);
    out[3] = ToByte(sum[3]);
}

#if defined(__SSE2__)
// The same for 4 x 4 pixels all inside the picture, four channels at once. Most of a
// logo's box is transparent: such a neighbourhood is found from its alpha bytes alone.
void SampleInside(const ImageView& upright, int x0, int y0, float tx, float ty, std::uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i opaque = upright.hasAlpha ? zero : alphaBytes;
    __m128i rows[4];
    __m128i any = zero;
    for (int j = 0; j < 4; ++j) {
        rows[j] = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(upright.row(y0 - 1 + j) + 4 * (x0 - 1))), opaque);
        any = _mm_or_si128(any, _mm_and_si128(rows[j], alphaBytes));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF) {
        std::memset(out, 0, 4);
        return;
    }
    float wx[4], wy[4];
    CubicWeights(tx, wx);
    CubicWeights(ty, wy);
    // Each pixel as B, G, R, 255 times its alpha: colour and alpha on the scale 255 * 255.
    const __m128 keepColour = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 fullAlpha = _mm_set_ps(255.0f, 0.0f, 0.0f, 0.0f);
    __m128 sum = _mm_setzero_ps();
    for (int j = 0; j < 4; ++j) {
        const __m128i low = _mm_unpacklo_epi8(rows[j], zero), high = _mm_unpackhi_epi8(rows[j], zero);
        const __m128 pixels[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)),
                                  _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))};
        __m128 line = _mm_setzero_ps();
        for (int i = 0; i < 4; ++i) {
            const __m128 alpha = _mm_shuffle_ps(pixels[i], pixels[i], _MM_SHUFFLE(3, 3, 3, 3));
            // B, G, R as they are, A replaced by 255: times alpha, the premultiplied pixel.
            const __m128 colour = _mm_or_ps(_mm_and_ps(pixels[i], keepColour), fullAlpha);
            line = _mm_add_ps(line, _mm_mul_ps(colour, _mm_mul_ps(alpha, _mm_set1_ps(wx[i]))));
        }
        sum = _mm_add_ps(sum, _mm_mul_ps(line, _mm_set1_ps(wy[j])));
    }
    const float a = _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3)));
    if (a < 0.5f * 255.0f) {
        std::memset(out, 0, 4);
        return;
    }
    // Colours times 255 / alpha, alpha itself times 1 / 255; then rounded into bytes.
    const float toColour = 255.0f / a;
    const __m128 value = _mm_min_ps(_mm_max_ps(_mm_mul_ps(sum, _mm_set_ps(1.0f / 255.0f, toColour, toColour, toColour)),
                                               _mm_setzero_ps()),
                                    _mm_set1_ps(255.0f));
    const __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(value, _mm_set1_ps(0.5f)));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, zero), zero);
    const int pixel = _mm_cvtsi128_si32(packed);
    std::memcpy(out, &pixel, 4);
}
#endif

void TurnSampledRow(const ImageView& upright, Size layer, int angleTenths, int y, std::uint8_t* out) {
    PlacedTurn placed;
    placed.layer = layer;
    placed.mark = {double(upright.width), double(upright.height)};
    placed.angleTenths = angleTenths;
    // The layer's pixels are sampled back on the picture through the inverse map.
    const Affine map = MarkToLayer(placed);
    const double c = map.m11, s = map.m21;  // the map is a pure turn plus a shift
    const int w = upright.width, h = upright.height;
    // Picture coordinates of the layer pixel's centre, less half a pixel: in units of
    // pixel centres.
    const double py = y + 0.5 - map.dy;
    for (int x = 0; x < layer.width; ++x, out += 4) {
        const double px = x + 0.5 - map.dx;
        const double fx = c * px - s * py - 0.5, fy = s * px + c * py - 0.5;
        if (fx <= -2.0 || fy <= -2.0 || fx >= w + 1.0 || fy >= h + 1.0) {
            std::memset(out, 0, 4);
            continue;
        }
        // Both are above -2 here: truncating from above zero is the floor.
        const int x0 = static_cast<int>(fx + 2.0) - 2, y0 = static_cast<int>(fy + 2.0) - 2;
#if defined(__SSE2__)
        if (x0 >= 1 && y0 >= 1 && x0 + 2 < w && y0 + 2 < h) {
            SampleInside(upright, x0, y0, float(fx - x0), float(fy - y0), out);
            continue;
        }
#endif
        float wx[4], wy[4];
        CubicWeights(float(fx - x0), wx);
        CubicWeights(float(fy - y0), wy);
        SampleNearEdge(upright, x0, y0, wx, wy, out);
    }
}

}  // namespace

Size UprightSize(const PlacedTurn& placed) {
    if (!(placed.mark.width > 0 && placed.mark.height > 0))
        return {};
    return {std::max(RoundHalfToEven(placed.mark.width), 1), std::max(RoundHalfToEven(placed.mark.height), 1)};
}

bool TurnedHasAlpha(const ImageView& upright, Size layer, int angleTenths) {
    return QuarterFits(upright, layer, angleTenths) ? upright.hasAlpha : true;
}

void TurnRow(const ImageView& upright, Size layer, int angleTenths, int y, std::uint8_t* row) {
    if (QuarterFits(upright, layer, angleTenths))
        TurnQuarterRow(upright, layer.width, angleTenths, y, row);
    else
        TurnSampledRow(upright, layer, angleTenths, y, row);
}

Image TurnImage(const ImageView& upright, Size layer, int angleTenths) {
    if (upright.empty() || layer.width <= 0 || layer.height <= 0)
        return {};
    Image turned = Image::allocate(layer.width, layer.height, TurnedHasAlpha(upright, layer, angleTenths));
    if (turned.empty())
        return {};
    const ImageView view = turned.view();
    for (int y = 0; y < layer.height; ++y)
        TurnRow(upright, layer, angleTenths, y, view.row(y));
    return turned;
}

}  // namespace bildsiegel
