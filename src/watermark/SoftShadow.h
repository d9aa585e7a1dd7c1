#pragma once
// The soft shadow a watermark casts: a dark halo made from its own alpha channel.
//
// The layer is copied onto a canvas kShadowMargin pixels larger on every side; its blurred
// alpha becomes black shadow wherever the watermark itself is (almost) transparent, while
// the watermark stays on top. The result is drawn kShadowMargin pixels up and left of the
// watermark's own position, so the watermark does not move.

#include "Image.h"

namespace bildsiegel {

inline constexpr int kShadowRadius = 10;           // standard deviation of the blur
inline constexpr int kShadowMargin = 25;           // half of 5 * radius, on every side
inline constexpr int kShadowAlphaThreshold = 50;   // alpha below this counts as background
inline constexpr std::uint8_t kShadowColour = 0;   // black, full intensity

// Returns the layer with its shadow, kShadowMargin larger on every side and with alpha.
// Returns an empty image for an empty layer or when the memory cannot be had.
Image AddSoftShadow(const ImageView& layer);

// The rows of a layer, handed out from the top, twice over (its alpha for the blur, then
// its pixels): a resampled watermark then never has to be held whole beside the
// shadow's canvas, which at photo size is as large as the layer itself.
class LayerRows {
public:
    virtual ~LayerRows() = default;
    // Back to the top: the next row is row 0.
    virtual void restart() = 0;
    // The next row, B,G,R,A; valid until the next call.
    virtual const std::uint8_t* next() = 0;
    // The next row where only the A bytes are read (the first time over, for the blur): a
    // source that computes its rows may leave the colours out.
    virtual const std::uint8_t* nextAlpha() { return next(); }
};

// The same for a layer of `size` given by its rows; the same result as for the image.
Image AddSoftShadow(Size size, bool hasAlpha, LayerRows& rows);

}  // namespace bildsiegel
