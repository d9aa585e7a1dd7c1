/*
 * Works out the margin, inner area, size box and placed size of a mark on a photograph, and the
 * bounding-box sizing and drawing map of a turned mark. PlacementOn gathers one photograph's rules
 * into a PlacementArea. PlacedSize hands that area and the mark's extent to FittedSize.
 * PlacedTurned runs PlacedSize on the turned mark's bounding box and derives the mark's own size
 * inside the rounded layer, and MarkToLayer turns that result into the affine map used to draw it.
 * Integer rules divide exactly with ties to even.
 */
#include "watermark/Placement.h"

#include "watermark/FitRule.h"
#include "watermark/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace bildsiegel {

namespace {

// The product is formed in 64 bits so it cannot overflow int. For example, 30 % of 1001 is 30030 /
// 100 = 300.3, giving 300, and 50 % of 5 is 2.5, which rounds to the even 2.
int PercentOf(int extent, int percent) {
    return static_cast<int>(DivideRoundingHalfToEven(static_cast<std::int64_t>(percent) * extent, 100));
}

int ClampedAngle(int angleTenths) { return std::clamp(angleTenths, -kMaxAngleTenths, kMaxAngleTenths); }

// This holds for 0, ±900 and ±1800; C++ remainder keeps the sign, so -900 % 900 is still 0.
bool QuarterTurn(int angleTenths) { return angleTenths % 900 == 0; }

// Cosine and sine of the angle, exact for quarter turns, so their boxes have no stray
// fraction of a pixel.
void CosSin(int angleTenths, double& c, double& s) {
    // Quarter turns get exact values so their boxes carry no stray fraction of a pixel.
    switch (ClampedAngle(angleTenths)) {
    case 0: c = 1; s = 0; return;
    case 900: c = 0; s = 1; return;
    case -900: c = 0; s = -1; return;
    case 1800:
    case -1800: c = -1; s = 0; return;
    default: break;
    }
    // Tenths of a degree become radians; for example, 450 is 45° and gives π/4.
    const double radians = ClampedAngle(angleTenths) / 10.0 * std::numbers::pi / 180.0;
    c = std::cos(radians);
    s = std::sin(radians);
}

}  // namespace

// For example, a 1000 x 600 photograph with a per-mille value of 25 gives 25 * 600 / 1000 = 15.
// The cap leaves the shorter side at least one pixel of inner area; a shorter side of 3 allows a
// margin of at most 1.
int MarginPixels(Size photo, int marginPerMille) {
    const int shorter = std::min(photo.width, photo.height);
    if (shorter <= 0)
        return 0;
    const int perMille = std::clamp(marginPerMille, 0, kMaxMarginPerMille);
    const auto margin = DivideRoundingHalfToEven(static_cast<std::int64_t>(perMille) * shorter, 1000);
    return static_cast<int>(std::min<std::int64_t>(margin, (shorter - 1) / 2));
}

Size InnerArea(Size photo, int margin) {
    return {photo.width - 2 * margin, photo.height - 2 * margin};
}

// For example, a 4000 x 3000 photograph at 30 % gives 1200 x 900, or 900 x 900 when measured by
// the shorter side, before the inner-area limit applies. The std::max keeps clamp's upper bound at
// or above its lower bound of 1.
Size SizeBox(Size photo, Size inner, int sizePercent, SizeReference reference) {
    const int percent = std::clamp(sizePercent, kMinSizePercent, kMaxSizePercent);
    Size box{PercentOf(photo.width, percent), PercentOf(photo.height, percent)};
    if (reference == SizeReference::ShorterSide)
        box.width = box.height = PercentOf(std::min(photo.width, photo.height), percent);
    // Limiting each side on its own still keeps the fitted mark's aspect ratio: the fit
    // rule scales the watermark into whatever box it gets.
    return {std::clamp(box.width, 1, std::max(inner.width, 1)), std::clamp(box.height, 1, std::max(inner.height, 1))};
}

// The angle and the fit flag are recorded even for an empty photograph, whose margin, inner area
// and box stay zero.
PlacementArea PlacementOn(Size photo, const WatermarkSettings& settings) {
    PlacementArea area;
    area.photo = photo;
    area.fit = settings.fitToPhoto;
    area.angleTenths = ClampedAngle(settings.angleTenths);
    if (photo.width <= 0 || photo.height <= 0)
        return area;
    area.margin = MarginPixels(photo, settings.marginPerMille);
    area.inner = InnerArea(photo, area.margin);
    area.box = area.fit ? SizeBox(photo, area.inner, settings.sizePercent, settings.sizeReference) : area.inner;
    return area;
}

// The negated comparison also rejects NaN sides.
Size PlacedSize(const PlacementArea& area, Extent mark) {
    if (area.photo.width <= 0 || area.photo.height <= 0 || !(mark.width > 0 && mark.height > 0))
        return {};
    return FittedSize(mark, area.box, area.fit);
}

Size PlacedWatermarkSize(Size watermark, Size photo, const WatermarkSettings& settings) {
    return PlacedSize(PlacementOn(photo, settings), {double(watermark.width), double(watermark.height)});
}

// For example, 100 x 50 at 90° gives 50 x 100, and at 45° gives about 106.07 x 106.07.
Extent TurnedExtent(Extent mark, int angleTenths) {
    double c = 1, s = 0;
    CosSin(angleTenths, c, s);
    return {std::abs(mark.width * c) + std::abs(mark.height * s), std::abs(mark.width * s) + std::abs(mark.height * c)};
}

PlacedTurn PlacedTurned(const PlacementArea& area, Extent mark) {
    PlacedTurn placed;
    placed.angleTenths = area.angleTenths;
    if (!IsTurned(area.angleTenths)) {
        placed.layer = PlacedSize(area, mark);
        placed.mark = {double(placed.layer.width), double(placed.layer.height)};
        return placed;
    }
    const Extent turned = TurnedExtent(mark, area.angleTenths);
    placed.layer = PlacedSize(area, turned);
    if (placed.layer.width <= 0 || placed.layer.height <= 0)
        return {};
    if (QuarterTurn(area.angleTenths)) {
        // This is true only for ±900; 1800 and -1800 keep the sides.
        const bool sideways = area.angleTenths % 1800 != 0;
        placed.mark = sideways ? Extent{double(placed.layer.height), double(placed.layer.width)}
                               : Extent{double(placed.layer.width), double(placed.layer.height)};
        return placed;
    }
    // One scale for both sides (a turned mark cannot be stretched along the layer's axes
    // without shearing it): the one that keeps its box inside the rounded layer.
    const double scale = std::min(placed.layer.width / turned.width, placed.layer.height / turned.height);
    placed.mark = {mark.width * scale, mark.height * scale};
    return placed;
}

Affine MarkToLayer(const PlacedTurn& placed) {
    double c = 1, s = 0;
    CosSin(placed.angleTenths, c, s);
    // Counter-clockwise on a picture whose y grows downwards: (1, 0) turns towards (c, -s).
    Affine map{c, -s, s, c, 0, 0};
    const double mx = placed.mark.width / 2, my = placed.mark.height / 2;
    // The shift places the mark's turned centre (mx, my) exactly on the layer's centre.
    map.dx = placed.layer.width / 2.0 - (c * mx + s * my);
    map.dy = placed.layer.height / 2.0 - (-s * mx + c * my);
    return map;
}

PlacedTurn PlacedWatermarkTurn(Size watermark, Size photo, const WatermarkSettings& settings) {
    return PlacedTurned(PlacementOn(photo, settings), {double(watermark.width), double(watermark.height)});
}

}  // namespace bildsiegel
