#include "preview/ImagePyramid.h"

#include <algorithm>
#include <cstdint>

namespace bildsiegel {

namespace {

// The four 8-bit channels of a pixel spread into 16-bit lanes, so four pixels can be
// summed without carries crossing channels.
inline std::uint64_t Spread(std::uint32_t p) {
    return (p & 0x00FF00FFu) | (static_cast<std::uint64_t>(p & 0xFF00FF00u) << 24);
}

inline std::uint32_t Gather(std::uint64_t lanes) {
    return static_cast<std::uint32_t>((lanes & 0x00FF00FFu) | ((lanes >> 24) & 0xFF00FF00u));
}

QImage DrawableCopy(const QImage& image) {
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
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
    constexpr std::uint64_t kRound = 0x0002000200020002ull;
    constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
    for (int y = 0; y < h; ++y) {
        const auto* top = reinterpret_cast<const std::uint32_t*>(source.constScanLine(2 * y));
        const auto* bottom = reinterpret_cast<const std::uint32_t*>(source.constScanLine(2 * y + 1));
        auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint64_t sum = Spread(top[2 * x]) + Spread(top[2 * x + 1]) + Spread(bottom[2 * x]) +
                                      Spread(bottom[2 * x + 1]) + kRound;
            dst[x] = Gather((sum >> 2) & kLanes);
        }
    }
    return out;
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
    for (std::size_t i = 1; i < levels.size(); ++i) {
        if (levels[i].width() < width || levels[i].height() < height)
            break;
        best = i;
    }
    return levels[best];
}

}  // namespace bildsiegel
