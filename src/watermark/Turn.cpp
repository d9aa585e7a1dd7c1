#include "watermark/Turn.h"

#include "watermark/Placement.h"
#include "watermark/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bildsiegel {

namespace {

// A quarter turn moves pixel (x, y) of the picture to a place of its own in the layer.
bool TurnQuarter(const ImageView& upright, const ImageView& layer, int angleTenths) {
    const int w = upright.width, h = upright.height;
    const bool sideways = angleTenths % 1800 != 0;
    if ((sideways ? Size{h, w} : Size{w, h}) != layer.size())
        return false;
    for (int y = 0; y < layer.height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(layer.row(y));
        for (int x = 0; x < layer.width; ++x) {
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
    return true;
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

void TurnSampled(const ImageView& upright, const ImageView& layer, int angleTenths) {
    PlacedTurn placed;
    placed.layer = layer.size();
    placed.mark = {double(upright.width), double(upright.height)};
    placed.angleTenths = angleTenths;
    // The layer's pixels are sampled back on the picture through the inverse map.
    const Affine map = MarkToLayer(placed);
    const double c = map.m11, s = map.m21;  // the map is a pure turn plus a shift
    const int w = upright.width, h = upright.height;
    const bool alpha = upright.hasAlpha;
    for (int y = 0; y < layer.height; ++y) {
        std::uint8_t* out = layer.row(y);
        // Picture coordinates of the layer pixel's centre, less half a pixel: in units of
        // pixel centres.
        const double py = y + 0.5 - map.dy;
        for (int x = 0; x < layer.width; ++x, out += 4) {
            const double px = x + 0.5 - map.dx;
            const double fx = c * px - s * py - 0.5, fy = s * px + c * py - 0.5;
            if (fx <= -2.0 || fy <= -2.0 || fx >= w + 1.0 || fy >= h + 1.0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
            float wx[4], wy[4];
            CubicWeights(float(fx - x0), wx);
            CubicWeights(float(fy - y0), wy);
            const bool inside = x0 >= 1 && y0 >= 1 && x0 + 2 < w && y0 + 2 < h;
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < 4; ++j) {
                const int sy = y0 - 1 + j;
                if (!inside && (sy < 0 || sy >= h))
                    continue;
                const std::uint8_t* row = upright.row(sy);
                float line[4] = {0, 0, 0, 0};
                for (int i = 0; i < 4; ++i) {
                    const int sx = x0 - 1 + i;
                    if (!inside && (sx < 0 || sx >= w))
                        continue;
                    const std::uint8_t* p = row + 4 * sx;
                    const float a = alpha ? p[3] : 255.0f;
                    const float weight = wx[i] * a;
                    line[0] += weight * p[0];
                    line[1] += weight * p[1];
                    line[2] += weight * p[2];
                    line[3] += wx[i] * a;
                }
                for (int k = 0; k < 4; ++k)
                    sum[k] += wy[j] * line[k];
            }
            // sum[k] is the colour times the alpha (both 0..255) summed with the weights,
            // sum[3] the alpha so summed: their quotient is the straight colour. The cubic
            // overshoots at hard edges; the quotient is taken before alpha is clamped, so
            // a uniform colour stays that colour right up to the edge.
            if (sum[3] < 0.5f) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                out[k] = ToByte(sum[k] / sum[3]);
            out[3] = ToByte(sum[3]);
        }
    }
}

}  // namespace

Size UprightSize(const PlacedTurn& placed) {
    if (!(placed.mark.width > 0 && placed.mark.height > 0))
        return {};
    return {std::max(RoundHalfToEven(placed.mark.width), 1), std::max(RoundHalfToEven(placed.mark.height), 1)};
}

Image TurnImage(const ImageView& upright, Size layer, int angleTenths) {
    if (upright.empty() || layer.width <= 0 || layer.height <= 0)
        return {};
    const bool quarter = angleTenths % 900 == 0;
    if (quarter) {
        Image turned = Image::allocate(layer.width, layer.height, upright.hasAlpha);
        if (turned.empty())
            return {};
        if (TurnQuarter(upright, turned.view(), angleTenths))
            return turned;
    }
    Image turned = Image::allocate(layer.width, layer.height, true);
    if (turned.empty())
        return {};
    TurnSampled(upright, turned.view(), angleTenths);
    return turned;
}

}  // namespace bildsiegel
