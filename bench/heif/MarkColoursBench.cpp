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
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

using namespace bildsiegel;

namespace {

// A drawn logo (rounded plate, disc, bar and lettering, anti-aliased) enlarged smoothly
// to the layer's size, as fitting does: its edges differ from row to row.
Image EnlargedLogo(int width, int height) {
    QImage logo(800, 300, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 140));
    painter.drawRoundedRect(QRectF(10, 10, 780, 280), 40, 40);
    painter.setBrush(QColor(200, 30, 30, 230));
    painter.drawEllipse(QPointF(150, 150), 90, 90);
    painter.setBrush(QColor(20, 20, 20));
    painter.drawRect(QRectF(280, 200, 440, 40));
    painter.setPen(QColor(0, 60, 140));
    QFont font;
    font.setPixelSize(110);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(280, 30, 480, 160), Qt::AlignCenter, QStringLiteral("Foto"));
    painter.end();
    const QImage enlarged = logo.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);  // B,G,R,A in memory
    Image image = Image::allocate(width, height, true);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.view().row(y), enlarged.constScanLine(y), std::size_t(width) * 4);
    return image;
}

// kind 0: every pixel another colour (the worst case); kind 1: flat colours in bands with
// soft alpha edges and transparent surroundings; kind 2: a drawn logo enlarged smoothly.
Image Layer(int width, int height, int kind) {
    if (kind == 2)
        return EnlargedLogo(width, height);
    Image image = Image::allocate(width, height, true);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.view().row(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + 4 * x;
            if (kind == 0) {
                p[0] = std::uint8_t(x * 7), p[1] = std::uint8_t(y * 3), p[2] = std::uint8_t(x + y), p[3] = 200;
                continue;
            }
            const int band = (x * 8 / width + y * 4 / height) % 3;  // three flat colours
            const int edge = std::min({x % (width / 8), y % (height / 4), 255});
            p[0] = band == 0 ? 30 : 240, p[1] = band == 1 ? 200 : 20, p[2] = band == 2 ? 10 : 230;
            p[3] = std::uint8_t(edge < 4 ? edge * 60 : 255);
        }
    }
    return image;
}

void Convert(benchmark::State& state) {
    const auto conversion = imaging::MarkConversionFor(QColorSpace(QColorSpace::AdobeRgb), {});
    const Image original = Layer(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    Image layer = Image::copyOf(original.view());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(layer.view().data, original.view().data, std::size_t(layer.stride()) * std::size_t(layer.height()));
        state.ResumeTiming();
        conversion->convert(layer.view());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(Convert)
    ->ArgNames({"w", "h", "kind"})
    ->Args({6000, 2250, 1})
    ->Args({6000, 2250, 2})
    ->Args({6000, 2250, 0})
    ->Args({800, 300, 0})
    ->Args({2000, 750, 0})
    ->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // QPainter's text needs the platform's fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
