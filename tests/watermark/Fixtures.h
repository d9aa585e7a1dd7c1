/*
 * Builds small BGRA test images pixel by pixel and compares them, and runs ComposeWatermark on a
 * copy of a photo. Every helper treats a pixel as four bytes in B, G, R, A order at row(y) + 4x.
 * MakeImage is the base that Filled, Gradient and Logo call with their own per-pixel rules.
 * Compose copies both photo and watermark first, so the caller's images stay unchanged.
 */
#pragma once
// Tiny images made in code for the engine's tests.

#include "watermark/ComposeWatermark.h"
#include "watermark/Image.h"

#include <cstdint>
#include <functional>

namespace bildsiegel::test {

// Defaults to opaque black; the defaulted == compares all four bytes, alpha included.
struct Bgra {
    std::uint8_t b = 0, g = 0, r = 0, a = 255;
    friend bool operator==(const Bgra&, const Bgra&) = default;
};

// No bounds check: x must lie in 0..width-1 and y in 0..height-1 of the view.
inline Bgra PixelAt(const ImageView& image, int x, int y) {
    const std::uint8_t* p = image.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

inline void SetPixel(const ImageView& image, int x, int y, Bgra c) {
    std::uint8_t* p = image.row(y) + 4 * x;
    p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a;
}

// Calls pixel once per pixel, row by row, and writes the alpha byte even when hasAlpha is false.
inline Image MakeImage(int width, int height, bool hasAlpha, const std::function<Bgra(int, int)>& pixel) {
    Image image = Image::allocate(width, height, hasAlpha);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(image.view(), x, y, pixel(x, y));
    return image;
}

inline Image Filled(int width, int height, bool hasAlpha, Bgra colour) {
    // The lambda holds colour by reference, which is only used while MakeImage runs.
    return MakeImage(width, height, hasAlpha, [&](int, int) { return colour; });
}

// A photograph with a different value in every pixel, so a misplaced write shows.
inline Image Gradient(int width, int height) {
    return MakeImage(width, height, false, [](int x, int y) {
        // Values wrap modulo 256 through the casts, e.g. x = 40, y = 0 gives blue 280, stored as
        // 24.
        return Bgra{static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(x + y * 5), static_cast<std::uint8_t>(x * y), 255};
    });
}

// A logo with opaque, partly transparent and fully transparent parts.
inline Image Logo(int width, int height) {
    return MakeImage(width, height, true, [&](int x, int y) {
        // Thirds by integer division: for width 30, columns 0..9 are opaque, 10..19 have alpha 120
        // and 20..29 have alpha 0.
        const std::uint8_t alpha = x < width / 3 ? 255 : x < 2 * width / 3 ? 120 : 0;
        return Bgra{std::uint8_t(x * 9), 30, std::uint8_t(y * 11), alpha};
    });
}

// Compares only the width × height pixels, so padding beyond a row's last pixel never counts.
inline bool SamePixels(const ImageView& a, const ImageView& b) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(PixelAt(a, x, y) == PixelAt(b, x, y)))
                return false;
    return true;
}

// Every field not set here keeps the default of WatermarkSettings.
inline WatermarkSettings Settings(bool fit, WatermarkAnchor anchor, bool shadow, int visibility) {
    WatermarkSettings s;
    s.fitToPhoto = fit;
    s.anchor = anchor;
    s.shadow = shadow;
    s.visibility = visibility;
    return s;
}

// A watermarked copy of `photo`; the photo itself stays as it was.
inline Image Compose(const Image& photo, const Image& watermark, const WatermarkSettings& settings) {
    Image result = Image::copyOf(photo.view());
    ImageView view = result.view();
    // The cache gets its own copy of the watermark, apart from the copy of the photo that is drawn
    // on.
    WatermarkCache cache(Image::copyOf(watermark.view()));
    ComposeWatermark(view, cache, settings);
    return result;
}

}  // namespace bildsiegel::test
