/*
 * Builds a chain of images in which each level is the previous one at half width and height, every
 * pixel the rounded mean of a 2 x 2 block, and picks the level that fits a drawn size.
 * MakeImagePyramid keeps the original plus a 32-bit copy as level 0 and halves until the next
 * level would fall below smallestSide. RefreshReducedLevels recomputes only the lower-level pixels
 * that a changed rectangle of level 0 touches, and levelFor returns the smallest level still at
 * least as large as requested.
 */
#include "preview/ImagePyramid.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bildsiegel {

namespace {

// The four 8-bit channels of a pixel spread into 16-bit lanes, so four pixels can be
// summed without carries crossing channels.
inline std::uint64_t Spread(std::uint32_t p) {
    // Places blue, red, green and alpha of 0xAARRGGBB in 16-bit lanes at bits 0, 16, 32 and 48;
    // four pixels plus rounding sum to at most 1022, which stays inside a lane.
    return (p & 0x00FF00FFu) | (static_cast<std::uint64_t>(p & 0xFF00FF00u) << 24);
}

inline std::uint32_t Gather(std::uint64_t lanes) {
    return static_cast<std::uint32_t>((lanes & 0x00FF00FFu) | ((lanes >> 24) & 0xFF00FF00u));
}

QImage DrawableCopy(const QImage& image) {
    // Both accepted formats hold one 32-bit word per pixel, which the halving reads directly;
    // other formats are converted, alpha kept as premultiplied.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// Fills `area` of `out` (half the size of `source`) with 2 x 2 averages of `source`.
void HalveInto(const QImage& source, QImage& out, QRect area) {
    // Pixel (x, y) reads source rows 2y and 2y + 1 and columns 2x and 2x + 1, so an odd last
    // source row or column is never read.
    area &= out.rect();
    // Adding 2 before dividing by 4 rounds to nearest: 1 + 2 + 2 + 2 = 7 gives (7 + 2) / 4 = 2.
    constexpr std::uint64_t kRound = 0x0002000200020002ull;
    constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
    const int x0 = area.left();
    const int x1 = area.left() + area.width();
    for (int y = area.top(); y < area.top() + area.height(); ++y) {
        const auto* top = reinterpret_cast<const std::uint32_t*>(source.constScanLine(2 * y));
        const auto* bottom = reinterpret_cast<const std::uint32_t*>(source.constScanLine(2 * y + 1));
        auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        int x = x0;
#if defined(__SSE2__)
        // Four results per step, with the same sums and rounding as the plain loop.
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi16(2);
        // Each step reads eight source pixels per row for four results; x + 4 <= x1 keeps the
        // reads at or before column 2 * x1 - 1, and the plain loop finishes the rest.
        for (; x + 4 <= x1; x += 4) {
            const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x));
            const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x + 4));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x + 4));
            // Column sums in 16-bit lanes, two pixels per register.
            const __m128i c01 = _mm_add_epi16(_mm_unpacklo_epi8(t0, zero), _mm_unpacklo_epi8(b0, zero));
            const __m128i c23 = _mm_add_epi16(_mm_unpackhi_epi8(t0, zero), _mm_unpackhi_epi8(b0, zero));
            const __m128i c45 = _mm_add_epi16(_mm_unpacklo_epi8(t1, zero), _mm_unpacklo_epi8(b1, zero));
            const __m128i c67 = _mm_add_epi16(_mm_unpackhi_epi8(t1, zero), _mm_unpackhi_epi8(b1, zero));
            // Neighbours added: (0+1, 2+3) and (4+5, 6+7).
            __m128i q01 = _mm_add_epi16(_mm_unpacklo_epi64(c01, c23), _mm_unpackhi_epi64(c01, c23));
            __m128i q23 = _mm_add_epi16(_mm_unpacklo_epi64(c45, c67), _mm_unpackhi_epi64(c45, c67));
            q01 = _mm_srli_epi16(_mm_add_epi16(q01, two), 2);
            q23 = _mm_srli_epi16(_mm_add_epi16(q23, two), 2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(q01, q23));
        }
#endif
        for (; x < x1; ++x) {
            const std::uint64_t sum = Spread(top[2 * x]) + Spread(top[2 * x + 1]) + Spread(bottom[2 * x]) +
                                      Spread(bottom[2 * x + 1]) + kRound;
            dst[x] = Gather((sum >> 2) & kLanes);
        }
    }
}

}  // namespace

QImage HalveImage(const QImage& source) {
    const int w = source.width() / 2;
    const int h = source.height() / 2;
    if (w < 1 || h < 1)
        return {};
    QImage out(w, h, source.format());
    if (out.isNull())
        return out;
    HalveInto(source, out, out.rect());
    return out;
}

void RefreshReducedLevels(std::vector<QImage>& levels, QRect changed) {
    for (std::size_t k = 1; k < levels.size() && !changed.isEmpty(); ++k) {
        // The level's pixels whose 2 x 2 sources meet the change.
        const int left = changed.left() / 2;
        const int top = changed.top() / 2;
        // Right and bottom ends round up: a change in columns 3 to 5 (left 3, width 3) maps to
        // columns 1 and 2, which read source columns 2 to 5.
        const int right = (changed.left() + changed.width() + 1) / 2;
        const int bottom = (changed.top() + changed.height() + 1) / 2;
        // Each level's rectangle becomes the change for the next level, and the loop stops once it
        // clips to empty.
        changed = QRect(left, top, right - left, bottom - top) & levels[k].rect();
        HalveInto(levels[k - 1], levels[k], changed);
    }
}

ImagePyramid MakeImagePyramid(const QImage& image, int smallestSide) {
    ImagePyramid pyramid;
    pyramid.image = image;
    if (image.isNull())
        return pyramid;
    pyramid.levels.push_back(DrawableCopy(image));
    smallestSide = std::max(smallestSide, 1);
    for (;;) {
        const QImage& last = pyramid.levels.back();
        // For 4000 x 3000 with smallestSide 256 the levels are 4000, 2000, 1000 and 500 wide; 500
        // x 375 would halve to 187 rows, below 256, so it stops.
        if (last.width() / 2 < smallestSide || last.height() / 2 < smallestSide)
            break;
        QImage half = HalveImage(last);
        if (half.isNull())
            break;
        pyramid.levels.push_back(std::move(half));
    }
    return pyramid;
}

const QImage& ImagePyramid::levelFor(double width, double height) const {
    static const QImage kNone;
    if (levels.empty())
        return kNone;
    std::size_t best = 0;
    // Levels shrink as i grows, so the first one smaller than the request on either side ends the
    // search, and level 0 is returned even when it is too small; in the pyramid above, 900 x 600
    // gets the 1000 x 750 level.
    for (std::size_t i = 1; i < levels.size(); ++i) {
        if (levels[i].width() < width || levels[i].height() < height)
            break;
        best = i;
    }
    return levels[best];
}

}  // namespace bildsiegel
