#include "watermark/BackingPlate.h"

#include "watermark/DarkVariant.h"
#include "watermark/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace bildsiegel {

namespace {

// The largest n with n * n <= value.
std::int64_t IntegerSquareRoot(std::int64_t value) {
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
    while (root * root > value) --root;
    while ((root + 1) * (root + 1) <= value) ++root;
    return root;
}

constexpr int kSamples = 16;  // per pixel and direction

// Samples of a radius x radius corner square (its round edge toward the bottom right,
// the top-left corner of the plate) that lie inside the circle, per pixel: 0..256.
// Coordinates in 1/(2 * kSamples) pixel, so each sample's centre is a whole number.
std::vector<int> CornerCoverage(int radius) {
    std::vector<int> counts(static_cast<std::size_t>(radius) * radius, 0);
    const std::int64_t unit = 2 * kSamples;
    const std::int64_t centre = unit * radius, reach = unit * radius;
    for (int y = 0; y < radius; ++y)
        for (int sy = 0; sy < kSamples; ++sy) {
            const std::int64_t dy = centre - (unit * y + 2 * sy + 1);
            // Samples with centre - sx <= dx are inside: sx >= centre - dx.
            const std::int64_t dx = IntegerSquareRoot(reach * reach - dy * dy);
            const std::int64_t firstInside = centre - dx;
            for (int x = 0; x < radius; ++x) {
                // Sample centres of this pixel: unit * x + 2 * sx + 1 for sx in [0, kSamples).
                const std::int64_t below = firstInside - (unit * x + 1);  // 2 * sx >= below
                const std::int64_t first = below <= 0 ? 0 : std::min<std::int64_t>((below + 1) / 2, kSamples);
                counts[static_cast<std::size_t>(y) * radius + x] += static_cast<int>(kSamples - first);
            }
        }
    return counts;
}

}  // namespace

std::optional<PlateStyle> PlateStyleOf(const WatermarkSettings& settings) {
    if (!settings.plate)
        return std::nullopt;
    PlateStyle style;
    style.colour = {static_cast<std::uint8_t>(settings.plateColour), static_cast<std::uint8_t>(settings.plateColour >> 8),
                    static_cast<std::uint8_t>(settings.plateColour >> 16)};
    style.opacity = static_cast<int>(settings.plateColour >> 24);
    style.paddingPercent = settings.platePaddingPercent;
    return style;
}

Bgr PlateColour(const PlateStyle& style, MarkVariant variant) {
    return variant == MarkVariant::Dark ? InvertLightness(style.colour) : style.colour;
}

Image DrawPlate(Size size, int radius, Bgr colour, int opacity) {
    if (size.width <= 0 || size.height <= 0)
        return {};
    Image plate = Image::allocate(size.width, size.height, true);
    if (plate.empty())
        throw std::bad_alloc();
    opacity = std::clamp(opacity, 0, 255);
    radius = std::clamp(radius, 0, std::min(size.width, size.height) / 2);
    const ImageView view = plate.view();
    for (int y = 0; y < view.height; ++y) {
        std::uint8_t* p = view.row(y);
        for (int x = 0; x < view.width; ++x, p += 4) {
            p[0] = colour.b;
            p[1] = colour.g;
            p[2] = colour.r;
            p[3] = static_cast<std::uint8_t>(opacity);
        }
    }
    if (radius == 0)
        return plate;
    const std::vector<int> corner = CornerCoverage(radius);
    for (int y = 0; y < radius; ++y)
        for (int x = 0; x < radius; ++x) {
            const int samples = corner[static_cast<std::size_t>(y) * radius + x];
            const auto alpha = static_cast<std::uint8_t>((opacity * samples + kSamples * kSamples / 2) / (kSamples * kSamples));
            // The same coverage mirrored into all four corners.
            view.row(y)[4 * x + 3] = alpha;
            view.row(y)[4 * (view.width - 1 - x) + 3] = alpha;
            view.row(view.height - 1 - y)[4 * x + 3] = alpha;
            view.row(view.height - 1 - y)[4 * (view.width - 1 - x) + 3] = alpha;
        }
    return plate;
}

PreparedWatermark PreparePlate(const PreparedWatermark& mark, const PlateStyle& style, MarkVariant variant,
                               const ColourConversion* colours) {
    const WatermarkLayer* layer = mark.layer.get();
    if (!layer || layer->image.empty() || style.opacity <= 0)
        return {};
    const Size inner = layer->watermarkSize;
    const int percent = std::clamp(style.paddingPercent, 0, kMaxPlatePaddingPercent);
    const auto padding = static_cast<int>(DivideRoundingHalfToEven(static_cast<std::int64_t>(inner.height) * percent, 100));
    const auto radius = static_cast<int>(
        DivideRoundingHalfToEven(static_cast<std::int64_t>(inner.height) * std::max(style.radiusPercent, 0), 100));
    const Size size{inner.width + 2 * padding, inner.height + 2 * padding};
    Image drawn = DrawPlate(size, radius, PlateColour(style, variant), style.opacity);
    if (colours)
        colours->convert(drawn.view());
    PreparedWatermark plate{SharedLayer(std::move(drawn)),
                            {mark.position.x + layer->margin - padding, mark.position.y + layer->margin - padding},
                            mark.tiles};
    TileRange& tiles = plate.tiles;
    if (padding > 0 && tiles.step.width > 0 && tiles.step.height > 0) {
        // A copy whose mark lies just off the photograph may still reach onto it with its
        // padding; the copies that far beyond each side are added (blending clips them).
        const int columns = (padding + tiles.step.width - 1) / tiles.step.width;
        const int rows = (padding + tiles.step.height - 1) / tiles.step.height;
        tiles.firstColumn -= columns;
        tiles.lastColumn += columns;
        tiles.firstRow -= rows;
        tiles.lastRow += rows;
    }
    return plate;
}

}  // namespace bildsiegel
