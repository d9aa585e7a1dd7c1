#pragma once
// Lanczos-3 resampling of a BGRA image, separable, rows first.
//
// The filter runs on premultiplied alpha (in single precision between the passes) and the
// result is converted back to straight alpha: a logo enlarged from sharp transparent
// edges then gets no dark fringe from the colour of its invisible pixels. When reducing,
// the support widens with the scale so that every source pixel contributes.

#include "Image.h"

#include <cstdint>
#include <memory>

namespace bildsiegel {

// The same resampling an output row at a time, from the top, each row computed when asked
// for from the few source rows it reads: for a caller that goes over the resampled pixels
// without holding them all.
class LanczosRows {
public:
    // `source` must stay valid while rows are asked for; neither size may be empty. With
    // `alphaOnly`, only the A byte of each pixel is sure to be written (the same byte as
    // without), for about a quarter of the work.
    LanczosRows(const ImageView& source, Size target, bool alphaOnly = false);
    ~LanczosRows();
    LanczosRows(const LanczosRows&) = delete;
    LanczosRows& operator=(const LanczosRows&) = delete;

    // Writes the next output row (B,G,R,A, target.width pixels) to `out`; the first call
    // gives row 0. Returns false beyond the last row.
    bool next(std::uint8_t* out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Returns `source` resampled to `target`; an image without alpha stays opaque. Returns an
// empty image when either size is empty or the memory cannot be had.
Image ResampleLanczos3(const ImageView& source, Size target);

}  // namespace bildsiegel
