// ComposeWatermark on a 24 MP photograph with an 800 x 300 partly transparent watermark:
// the first call prepares the layer (fit, shadow), a repeated call only blends, a portrait
// photograph after a landscape one prepares its own; and the
// same photograph tiled with a small copy of that watermark; and the layer's first
// preparation at an angle.
#include "BenchWatermark.h"
#include "watermark/AdaptiveMark.h"
#include "watermark/ComposeWatermark.h"
#include "watermark/LanczosResample.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace bildsiegel;
using bildsiegel::bench::MakeWatermark;

namespace {

constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;

Image MakePhoto() {
    Image photo = Image::allocate(kPhotoWidth, kPhotoHeight, false);
    ImageView view = photo.view();
    for (int y = 0; y < view.height; ++y) {
        std::uint8_t* row = view.row(y);
        for (int x = 0; x < view.width; ++x) {
            row[4 * x + 0] = static_cast<std::uint8_t>(x);
            row[4 * x + 1] = static_cast<std::uint8_t>(y);
            row[4 * x + 2] = static_cast<std::uint8_t>(x + y);
            row[4 * x + 3] = 255;
        }
    }
    return photo;
}

WatermarkSettings SettingsFor(const benchmark::State& state) {
    WatermarkSettings settings;
    settings.fitToPhoto = state.range(0) != 0;
    settings.shadow = state.range(1) != 0;
    settings.anchor = WatermarkAnchor::Center;
    settings.visibility = 150;
    return settings;
}

// Each iteration restores the photograph outside the timing, then composes. The block the
// previous iteration's layer left for reuse is given back first: a first call gets fresh
// pages, as in a new process.
void ComposeFirstCall(benchmark::State& state) {
    const Image original = MakePhoto();
    Image photo = MakePhoto();
    const Image watermark = MakeWatermark();
    const WatermarkSettings settings = SettingsFor(state);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(photo.view().data, original.view().data, static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 4);
        Image::releaseSpareMemory();
        WatermarkCache cache(Image::copyOf(watermark.view()));
        ImageView view = photo.view();
        state.ResumeTiming();
        ComposeWatermark(view, cache, settings);
        benchmark::DoNotOptimize(view.data);
    }
}

void ComposeRepeatedCall(benchmark::State& state) {
    const Image original = MakePhoto();
    Image photo = MakePhoto();
    WatermarkCache cache(MakeWatermark());
    const WatermarkSettings settings = SettingsFor(state);
    (void)cache.prepared(photo.size(), settings);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(photo.view().data, original.view().data, static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 4);
        ImageView view = photo.view();
        state.ResumeTiming();
        ComposeWatermark(view, cache, settings);
        benchmark::DoNotOptimize(view.data);
    }
}

// The preview's anchor or shadow click: the layer for this photo size was prepared with
// the previous settings; each iteration composes once with one setting changed on a fresh
// cache warmed with the previous ones. change 0: anchor without shadow, 1: shadow switched
// on, 2: anchor with shadow.
void ComposeAfterSettingChange(benchmark::State& state) {
    const Image original = MakePhoto();
    Image photo = MakePhoto();
    const Image watermark = MakeWatermark();
    WatermarkSettings before;
    before.fitToPhoto = state.range(0) != 0;
    before.anchor = WatermarkAnchor::Center;
    before.shadow = state.range(1) == 2;
    WatermarkSettings after = before;
    if (state.range(1) == 1)
        after.shadow = true;
    else
        after.anchor = WatermarkAnchor::BottomRight;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(photo.view().data, original.view().data, static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 4);
        WatermarkCache cache(Image::copyOf(watermark.view()));
        (void)cache.prepared(photo.size(), before);
        ImageView view = photo.view();
        state.ResumeTiming();
        ComposeWatermark(view, cache, after);
        benchmark::DoNotOptimize(view.data);
    }
}

// Tiling the whole photograph with a 300 x 100 mark a gap of 2 % apart (80 pixels on
// 6000 x 4000: 17 x 23 copies), to set against ComposeRepeatedCall with fit on, one
// full-width mark of 6000 x 2250. first 1: each iteration starts from an empty cache, so
// the one preparation of the small layer is timed too. The counters say how many layers
// the cache prepared and how many copies were blended.
void ComposeTiled(benchmark::State& state) {
    const Image original = MakePhoto();
    Image photo = MakePhoto();
    const Image mark = ResampleLanczos3(MakeWatermark().view(), {300, 100});
    WatermarkSettings settings;
    settings.fitToPhoto = false;
    settings.anchor = WatermarkAnchor::Center;
    settings.shadow = state.range(0) != 0;
    settings.marginPerMille = 20;
    settings.tile = true;
    const bool first = state.range(1) != 0;
    auto cache = std::make_unique<WatermarkCache>(Image::copyOf(mark.view()));
    std::shared_ptr<const PreparedWatermark> placed;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(photo.view().data, original.view().data, static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 4);
        if (first)
            cache = std::make_unique<WatermarkCache>(Image::copyOf(mark.view()));
        ImageView view = photo.view();
        state.ResumeTiming();
        placed = ComposeWatermark(view, *cache, settings);
        benchmark::DoNotOptimize(view.data);
    }
    state.counters["layers"] = static_cast<double>(cache->heldLayers());
    state.counters["copies"] = placed ? static_cast<double>(placed->tiles.count()) : 0.0;
}

// What choosing light or dark adds to a photograph: measuring the 24 MP photograph under the
// placed mark, alone, against the blend of that mark (ComposeRepeatedCall's steady state).
// tile 0: one mark fitted to 30 % of the photograph (1800 x 675 in the centre); tile 1: a
// 300 x 100 mark across the whole photograph, which reads every pixel a copy covers.
void MeasureUnderMark(benchmark::State& state) {
    const Image photo = MakePhoto();
    const bool tile = state.range(0) != 0;
    WatermarkSettings settings;
    settings.fitToPhoto = !tile;
    settings.sizePercent = 30;
    settings.tile = tile;
    settings.marginPerMille = 20;
    WatermarkCache cache(tile ? ResampleLanczos3(MakeWatermark().view(), {300, 100}) : MakeWatermark());
    const auto placed = cache.prepared(photo.size(), settings);
    LinearSums sums;
    for (auto _ : state) {
        sums = MeasureFootprint(photo.view(), *placed);
        benchmark::DoNotOptimize(sums);
    }
    state.counters["pixels"] = static_cast<double>(sums.weight) / 255;
}

// The whole adaptive mark against the fixed one on the same photograph, the layers of
// both variants prepared beforehand as a batch of one photo size has them: measure,
// choose, blend. variant 0: a dark photograph (the light variant stays), 1: a bright one.
void ComposeAdaptedRepeatedCall(benchmark::State& state) {
    Image original = MakePhoto();
    if (state.range(0) != 0) {
        ImageView view = original.view();
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < 4 * view.width; ++x)
                view.row(y)[x] = static_cast<std::uint8_t>(200 + view.row(y)[x] % 56);
    }
    Image photo = Image::copyOf(original.view());
    AdaptiveMark mark(MakeWatermark(), Image(), true);
    WatermarkSettings settings;
    settings.sizePercent = 30;
    {
        ImageView view = photo.view();
        ComposeAdapted(view, mark, settings);
        (void)mark.cache(MarkVariant::Dark).prepared(photo.size(), settings);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(photo.view().data, original.view().data, static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 4);
        ImageView view = photo.view();
        state.ResumeTiming();
        const AdaptedPlacement placed = ComposeAdapted(view, mark, settings);
        benchmark::DoNotOptimize(placed.variant);
    }
}

// A portrait photograph after landscapes: the cache already holds the landscape layer and
// prepares the portrait one; its pages are fresh unless the block freed last fits it.
void ComposeNewSize(benchmark::State& state) {
    const Image landscape = MakePhoto();
    Image portrait = Image::allocate(kPhotoHeight, kPhotoWidth, false);
    const Image watermark = MakeWatermark();
    const WatermarkSettings settings = SettingsFor(state);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(portrait.view().data, landscape.view().data, static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 4);
        auto cache = std::make_unique<WatermarkCache>(Image::copyOf(watermark.view()));
        (void)cache->prepared(landscape.size(), settings);
        ImageView view = portrait.view();
        state.ResumeTiming();
        ComposeWatermark(view, *cache, settings);
        benchmark::DoNotOptimize(view.data);
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
}

}  // namespace

// The first preparation of a fitted, shadowed layer at an angle (tenths of a degree): the
// resampling, the turn and the shadow, without the blend. 0 is the unturned layer's cost.
void PrepareTurned(benchmark::State& state) {
    const Image watermark = MakeWatermark();
    WatermarkSettings settings;
    settings.fitToPhoto = true;
    settings.shadow = true;
    settings.angleTenths = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Image::releaseSpareMemory();
        WatermarkCache cache(Image::copyOf(watermark.view()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.prepared({kPhotoWidth, kPhotoHeight}, settings));
    }
}

BENCHMARK(PrepareTurned)->ArgName("angle")->Arg(0)->Arg(300)->Arg(450)->Arg(900)->Arg(1800)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MeasureUnderMark)->ArgNames({"tile"})->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ComposeAdaptedRepeatedCall)->ArgNames({"bright"})->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ComposeTiled)->ArgNames({"shadow", "first"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ComposeAfterSettingChange)->ArgNames({"fit", "change"})->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ComposeFirstCall)->ArgNames({"fit", "shadow"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ComposeNewSize)->ArgNames({"fit", "shadow"})->ArgsProduct({{1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ComposeRepeatedCall)->ArgNames({"fit", "shadow"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
