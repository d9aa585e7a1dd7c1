// Peak memory of one layer preparation: prints the resident set's high-water mark before
// and after preparing the layer for a 6000 x 4000 photograph, so the difference is what
// the preparation's working buffers and its result cost at their largest.
#include "watermark/ComposeWatermark.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace bildsiegel;

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

Image MakeWatermark() {
    Image mark = Image::allocate(800, 300, true);
    ImageView view = mark.view();
    for (int y = 0; y < view.height; ++y) {
        std::uint8_t* row = view.row(y);
        for (int x = 0; x < view.width; ++x) {
            const bool bar = y >= 40 && y < 80 && x >= 40 && x < 760;
            const bool stroke = y >= 110 && y < 260 && (x / 20) % 3 == 0;
            row[4 * x + 0] = static_cast<std::uint8_t>(255 - y / 2);
            row[4 * x + 1] = 255;
            row[4 * x + 2] = static_cast<std::uint8_t>(x / 4);
            row[4 * x + 3] = bar ? 255 : stroke ? static_cast<std::uint8_t>(120 + (x % 20) * 6) : 0;
        }
    }
    return mark;
}

}  // namespace

// Usage: prepare_peak_memory [fit 0/1] [shadow 0/1]
int main(int argc, char** argv) {
    WatermarkSettings settings;
    settings.fitToPhoto = argc < 2 || std::strcmp(argv[1], "0") != 0;
    settings.shadow = argc < 3 || std::strcmp(argv[2], "0") != 0;
    WatermarkCache cache(MakeWatermark());
    const long before = PeakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const auto prepared = cache.prepared({6000, 4000}, settings);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long after = PeakKilobytes();
    const double layerMb = static_cast<double>(prepared->layer.width()) * prepared->layer.height() * 4 / 1e6;
    std::printf("fit=%d shadow=%d layer %dx%d (%.1f MB): peak grew by %.1f MB, %.1f MB beyond the layer; %.0f ms\n",
                settings.fitToPhoto, settings.shadow, prepared->layer.width(), prepared->layer.height(), layerMb,
                (after - before) / 1e3, (after - before) / 1e3 - layerMb, ms);
    return 0;
}
