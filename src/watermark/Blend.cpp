#include "watermark/Blend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bildsiegel {

namespace {

void BlendPixelsScalar(std::uint8_t* photo, const std::uint8_t* layer, int count, int visibility) {
    for (int i = 0; i < count; ++i) {
        const int weight = std::min<int>(visibility, layer[4 * i + 3]);
        std::uint8_t* p = photo + 4 * i;
        const std::uint8_t* c = layer + 4 * i;
        p[0] = BlendChannel(p[0], c[0], weight);
        p[1] = BlendChannel(p[1], c[1], weight);
        p[2] = BlendChannel(p[2], c[2], weight);
    }
}

#if defined(__SSE2__)
// Four pixels at a time. The A lane gets weight 0, so the photograph's A byte stays.
// floor(d * w / 256) is the high half of (d * 128) * (w * 2), both of which fit 16 bits
// signed, and the high half of a signed product is the floor.
void BlendPixels(std::uint8_t* photo, const std::uint8_t* layer, int count, int visibility) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i limit = _mm_set1_epi32(visibility);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + 4 * i));
        const __m128i alpha = _mm_min_epi16(_mm_srli_epi32(c, 24), limit);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF)
            continue;  // fully transparent here: nothing to write
        // The weight into the B, G and R bytes of each pixel, 0 in the A byte.
        const __m128i weight = _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(alpha, 8)), _mm_slli_epi32(alpha, 16));
        __m128i* target = reinterpret_cast<__m128i*>(photo + 4 * i);
        const __m128i p = _mm_loadu_si128(target);

        const __m128i pLow = _mm_unpacklo_epi8(p, zero), pHigh = _mm_unpackhi_epi8(p, zero);
        const __m128i cLow = _mm_unpacklo_epi8(c, zero), cHigh = _mm_unpackhi_epi8(c, zero);
        const __m128i wLow = _mm_slli_epi16(_mm_unpacklo_epi8(weight, zero), 1);
        const __m128i wHigh = _mm_slli_epi16(_mm_unpackhi_epi8(weight, zero), 1);
        const __m128i dLow = _mm_slli_epi16(_mm_sub_epi16(cLow, pLow), 7);
        const __m128i dHigh = _mm_slli_epi16(_mm_sub_epi16(cHigh, pHigh), 7);
        const __m128i low = _mm_add_epi16(pLow, _mm_mulhi_epi16(dLow, wLow));
        const __m128i high = _mm_add_epi16(pHigh, _mm_mulhi_epi16(dHigh, wHigh));
        _mm_storeu_si128(target, _mm_packus_epi16(low, high));
    }
    BlendPixelsScalar(photo + 4 * i, layer + 4 * i, count - i, visibility);
}
#else
void BlendPixels(std::uint8_t* photo, const std::uint8_t* layer, int count, int visibility) {
    BlendPixelsScalar(photo, layer, count, visibility);
}
#endif

}  // namespace

void FlattenOverBackground(ImageView& photo, Bgr background) {
    if (photo.empty() || !photo.hasAlpha)
        return;
    const int bg[3] = {background.b, background.g, background.r};
    for (int y = 0; y < photo.height; ++y) {
        std::uint8_t* p = photo.row(y);
        for (int x = 0; x < photo.width; ++x, p += 4) {
            const int alpha = p[3];
            // Alpha 255 copies the photograph's pixel; the rule alone would shade it by 1/256.
            if (alpha != 255) {
                p[0] = BlendChannel(bg[0], p[0], alpha);
                p[1] = BlendChannel(bg[1], p[1], alpha);
                p[2] = BlendChannel(bg[2], p[2], alpha);
            }
            p[3] = 255;
        }
    }
    photo.hasAlpha = false;
}

namespace {

// One copy of the layer with its top-left at `position`, clipped to the photograph.
void BlendLayerAt(const ImageView& photo, const ImageView& layer, const std::vector<CoveredSpan>& covered, bool copy,
                  Point position, int visibility) {
    // The part of the layer that lies on the photograph, in layer coordinates.
    const std::int64_t left = std::max<std::int64_t>(0, -static_cast<std::int64_t>(position.x));
    const std::int64_t top = std::max<std::int64_t>(0, -static_cast<std::int64_t>(position.y));
    const std::int64_t right = std::min<std::int64_t>(layer.width, static_cast<std::int64_t>(photo.width) - position.x);
    const std::int64_t bottom = std::min<std::int64_t>(layer.height, static_cast<std::int64_t>(photo.height) - position.y);
    if (left >= right || top >= bottom)
        return;

    const bool haveSpans = covered.size() == static_cast<std::size_t>(layer.height);
    for (auto y = static_cast<int>(top); y < bottom; ++y) {
        int begin = static_cast<int>(left), end = static_cast<int>(right);
        if (haveSpans) {
            begin = std::max(begin, covered[static_cast<std::size_t>(y)].begin);
            end = std::min(end, covered[static_cast<std::size_t>(y)].end);
            if (begin >= end)
                continue;
        }
        const std::uint8_t* source = layer.row(y) + 4 * static_cast<std::ptrdiff_t>(begin);
        std::uint8_t* target = photo.row(y + position.y) + 4 * static_cast<std::ptrdiff_t>(begin + position.x);
        if (copy)
            std::memcpy(target, source, static_cast<std::size_t>(end - begin) * 4);
        else
            BlendPixels(target, source, end - begin, visibility);
    }
}

}  // namespace

void BlendWatermark(ImageView photo, const PreparedWatermark& prepared, int visibility) {
    const ImageView layer = prepared.layer.view();
    if (photo.empty() || layer.empty())
        return;
    visibility = std::clamp(visibility, 0, 255);
    if (visibility == 0)
        return;

    const bool copy = prepared.layer.copyPath() && visibility == 255;
    const std::vector<CoveredSpan>& covered = prepared.layer.covered();
    // Copies overlap only in their shadows; they are drawn row by row from the top, left to
    // right, each over what the ones before it left.
    const TileRange& tiles = prepared.tiles;
    for (int j = tiles.firstRow; j <= tiles.lastRow; ++j)
        for (int i = tiles.firstColumn; i <= tiles.lastColumn; ++i) {
            const Point at{prepared.position.x + i * tiles.step.width, prepared.position.y + j * tiles.step.height};
            BlendLayerAt(photo, layer, covered, copy, at, visibility);
        }
}

}  // namespace bildsiegel
