#pragma once
// The watermark both engine benchmarks prepare, so their figures describe the same work.

#include "watermark/Image.h"

#include <cstdint>

namespace bildsiegel::bench {

// A logo-like watermark: an opaque bar, soft-edged lettering strokes and transparent
// surroundings.
inline Image MakeWatermark() {
    Image mark = Image::allocate(800, 300, true);
    ImageView view = mark.view();
    for (int y = 0; y < view.height; ++y) {
        std::uint8_t* row = view.row(y);
        for (int x = 0; x < view.width; ++x) {
            std::uint8_t alpha = 0;
            if (y >= 40 && y < 80 && x >= 40 && x < 760)
                alpha = 255;
            else if (y >= 110 && y < 260 && (x / 20) % 3 == 0)
                alpha = static_cast<std::uint8_t>(120 + (x % 20) * 6);
            row[4 * x + 0] = static_cast<std::uint8_t>(255 - y / 2);
            row[4 * x + 1] = 255;
            row[4 * x + 2] = static_cast<std::uint8_t>(x / 4);
            row[4 * x + 3] = alpha;
        }
    }
    return mark;
}

}  // namespace bildsiegel::bench
