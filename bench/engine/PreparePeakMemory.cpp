// Peak memory of one layer preparation: prints the resident set's high-water mark before
// and after preparing the layer for a 6000 x 4000 photograph, so the difference is what
// the preparation's working buffers and its result cost at their largest.
#include "BenchWatermark.h"
#include "watermark/ComposeWatermark.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace bildsiegel;
using bildsiegel::bench::MakeWatermark;

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// Usage: prepare_peak_memory [fit 0/1] [shadow 0/1] [angle in tenths of a degree]
int main(int argc, char** argv) {
    WatermarkSettings settings;
    settings.fitToPhoto = argc < 2 || std::strcmp(argv[1], "0") != 0;
    settings.shadow = argc < 3 || std::strcmp(argv[2], "0") != 0;
    settings.angleTenths = argc < 4 ? 0 : std::atoi(argv[3]);
    WatermarkCache cache(MakeWatermark());
    const long before = PeakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const auto prepared = cache.prepared({6000, 4000}, settings);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long after = PeakKilobytes();
    const double layerMb = static_cast<double>(prepared->layer.width()) * prepared->layer.height() * 4 / 1e6;
    std::printf("fit=%d shadow=%d angle=%d layer %dx%d (%.1f MB): peak grew by %.1f MB, %.1f MB beyond the layer; %.0f ms\n",
                settings.fitToPhoto, settings.shadow, settings.angleTenths, prepared->layer.width(), prepared->layer.height(), layerMb,
                (after - before) / 1e3, (after - before) / 1e3 - layerMb, ms);
    return 0;
}
