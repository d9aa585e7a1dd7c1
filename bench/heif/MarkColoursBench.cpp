// The colour conversion of the watermark for a tagged photograph (sRGB -> Adobe RGB,
// Little CMS, relative colorimetric with black point compensation): on a 6000 x 2250
// layer, the size a fitted mark reaches on a 24 MP photograph, and on the watermark
// sources the program converts instead (once per profile, before fitting).
//
//   bench_mark_colours [--benchmark_repetitions=3]

#include "imaging/MarkColours.h"
#include "watermark/Image.h"

#include <benchmark/benchmark.h>

#include <QColorSpace>

using namespace bildsiegel;

namespace {

Image Layer(int width, int height) {
    Image image = Image::allocate(width, height, true);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.view().row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x] = std::uint8_t(x * 7);
            row[4 * x + 1] = std::uint8_t(y * 3);
            row[4 * x + 2] = std::uint8_t(x + y);
            row[4 * x + 3] = std::uint8_t(x % 3 == 0 ? 0 : 200);
        }
    }
    return image;
}

void Convert(benchmark::State& state) {
    const auto conversion = imaging::MarkConversionFor(QColorSpace(QColorSpace::AdobeRgb), {});
    Image layer = Layer(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        conversion->convert(layer.view());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(Convert)->Args({6000, 2250})->Args({800, 300})->Args({2000, 750})->Unit(benchmark::kMillisecond)->UseRealTime();

void MakeConversion(benchmark::State& state) {
    int salt = 0;
    for (auto _ : state) {
        // A different watermark profile each time defeats the conversions' cache.
        QColorSpace photo(QColorSpace::Primaries::AdobeRgb, 2.2f + 0.0001f * float(++salt % 1000));
        benchmark::DoNotOptimize(imaging::MarkConversionFor(photo, {}));
    }
}
BENCHMARK(MakeConversion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
