#include "watermark/DarkVariant.h"

#include "watermark/Luminance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>

namespace bildsiegel {

namespace {

struct Lab {
    double l, a, b;
};
struct Linear {
    double r, g, b;
};

// The OKLab transform and its inverse (Björn Ottosson's published matrices).
Lab ToOkLab(Linear c) {
    const double l = std::cbrt(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b);
    const double m = std::cbrt(0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b);
    const double s = std::cbrt(0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Linear FromOkLab(Lab c) {
    const double l = c.l + 0.3963377774 * c.a + 0.2158037573 * c.b;
    const double m = c.l - 0.1055613458 * c.a - 0.0638541728 * c.b;
    const double s = c.l - 0.0894841775 * c.a - 1.2914855480 * c.b;
    const double l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
    return {4.0767416621 * l3 - 3.3077115913 * m3 + 0.2309699292 * s3,
            -1.2684380046 * l3 + 2.6097574011 * m3 - 0.3413193965 * s3,
            -0.0041960863 * l3 - 0.7034186147 * m3 + 1.7076147010 * s3};
}

bool InGamut(Linear c) {
    constexpr double kSlack = 1e-9;
    return c.r >= -kSlack && c.r <= 1 + kSlack && c.g >= -kSlack && c.g <= 1 + kSlack && c.b >= -kSlack &&
           c.b <= 1 + kSlack;
}

// The nearest 8-bit value in linear light, looked up in the same table that measures
// luminance, so a colour turned over twice comes back where it was or next to it.
std::uint8_t Encode(double linear) {
    const double scaled = std::clamp(linear, 0.0, 1.0) * kLinearOne;
    const auto above = std::lower_bound(kSrgbToLinear.begin(), kSrgbToLinear.end(), scaled,
                                        [](std::uint16_t entry, double value) { return entry < value; });
    if (above == kSrgbToLinear.begin())
        return 0;
    if (above == kSrgbToLinear.end())
        return 255;
    const auto below = above - 1;
    // Ties go to the darker value.
    return static_cast<std::uint8_t>((scaled - *below <= *above - scaled ? below : above) - kSrgbToLinear.begin());
}

}  // namespace

Bgr InvertLightness(Bgr colour) {
    const Linear linear{kSrgbToLinear[colour.r] / double(kLinearOne), kSrgbToLinear[colour.g] / double(kLinearOne),
                        kSrgbToLinear[colour.b] / double(kLinearOne)};
    const Lab lab = ToOkLab(linear);
    const double lightness = std::clamp(1.0 - lab.l, 0.0, 1.0);
    Linear turned = FromOkLab({lightness, lab.a, lab.b});
    if (!InGamut(turned)) {
        // Halving the chroma's range a fixed number of times: the same steps on every machine.
        double inside = 0.0, outside = 1.0;
        for (int step = 0; step < 24; ++step) {
            const double middle = (inside + outside) / 2;
            if (InGamut(FromOkLab({lightness, lab.a * middle, lab.b * middle})))
                inside = middle;
            else
                outside = middle;
        }
        turned = FromOkLab({lightness, lab.a * inside, lab.b * inside});
    }
    return {Encode(turned.b), Encode(turned.g), Encode(turned.r)};
}

Image DeriveDarkVariant(const ImageView& mark) {
    if (mark.empty())
        return {};
    Image dark = Image::allocate(mark.width, mark.height, mark.hasAlpha);
    if (dark.empty())
        throw std::bad_alloc();
    // A logo has a few colours and their anti-aliased blends; a photographic mark more,
    // but still far fewer than pixels.
    std::unordered_map<std::uint32_t, Bgr> turned;
    const ImageView target = dark.view();
    for (int y = 0; y < mark.height; ++y) {
        const std::uint8_t* from = mark.row(y);
        std::uint8_t* to = target.row(y);
        for (int x = 0; x < mark.width; ++x, from += 4, to += 4) {
            const std::uint32_t key = from[0] | (from[1] << 8) | (static_cast<std::uint32_t>(from[2]) << 16);
            auto found = turned.find(key);
            if (found == turned.end())
                found = turned.emplace(key, InvertLightness({from[0], from[1], from[2]})).first;
            to[0] = found->second.b;
            to[1] = found->second.g;
            to[2] = found->second.r;
            to[3] = from[3];
        }
    }
    return dark;
}

}  // namespace bildsiegel
