// An SVG mark against a text mark of the same pixel size on a 24 MP photo, shadow on, as
// one photo of a batch. "First": the mark's first photo of this size, which draws the
// layer (the SVG parsed and drawn by Qt, the text laid out and filled), shadows and blends
// it. "Steady": every later photo of the same size, which only blends the cached layer.
// Besides, the program's own icon as an SVG mark fitted into the same box.
//
// The mark is fitted to 30 % of the photo's shorter side (a 1200 x 1200 box on 6000 x 4000).

#include "batch/PhotoMark.h"
#include "svgmark/SvgMark.h"
#include "textmark/TextRenderer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>

#include <cstring>

using namespace bildsiegel;

namespace {

constexpr Size kPhoto{6000, 4000};
const QString kText = QStringLiteral("© 2026 Anna Beispiel");

WatermarkSettings Settings() {
    WatermarkSettings s;
    s.shadow = true;
    s.anchor = WatermarkAnchor::BottomRight;
    s.sizePercent = 30;
    s.sizeReference = SizeReference::ShorterSide;
    return s;
}

// A logo of the text's aspect: a gradient plate, a ring, a stroked swash and a row of
// curved letter-like shapes, some see-through; a few dozen elements, as a typical
// exported logo has.
QByteArray LogoOfSize(Size size) {
    const double w = size.width, h = size.height;
    QByteArray svg = QStringLiteral(
                         "<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2' viewBox='0 0 %1 %2'>"
                         "<defs><linearGradient id='plate' x1='0' x2='1' y1='0' y2='1'>"
                         "<stop offset='0' stop-color='#1a3c6e'/><stop offset='1' stop-color='#3f7fbf' "
                         "stop-opacity='0.6'/></linearGradient></defs>"
                         "<rect x='1' y='1' width='%3' height='%4' rx='%5' fill='url(#plate)'/>"
                         "<circle cx='%5' cy='%6' r='%7' fill='none' stroke='#f0c030' stroke-width='%8'/>"
                         "<path d='M %9 %4 C %1 0, 0 0, %3 %6' fill='none' stroke='white' stroke-opacity='0.7' "
                         "stroke-width='%8' stroke-linecap='round'/>")
                         .arg(w)
                         .arg(h)
                         .arg(w - 2)
                         .arg(h - 2)
                         .arg(h / 2)
                         .arg(h / 2)
                         .arg(h / 3)
                         .arg(h / 20)
                         .arg(h)
                         .toUtf8();
    for (int i = 0; i < 24; ++i) {
        const double x = h + i * (w - 1.3 * h) / 24, step = (w - 1.3 * h) / 24;
        svg += QStringLiteral("<path d='M %1 %2 Q %3 %4 %5 %2 T %6 %2 L %6 %7 Q %3 %8 %1 %7 Z' fill='white' "
                              "fill-opacity='%9'/>")
                   .arg(x)
                   .arg(h * 0.7)
                   .arg(x + step * 0.4)
                   .arg(h * (i % 2 ? 0.2 : 0.3))
                   .arg(x + step * 0.45)
                   .arg(x + step * 0.8)
                   .arg(h * 0.78)
                   .arg(h * 0.9)
                   .arg(0.6 + 0.4 * (i % 3) / 2)
                   .toUtf8();
    }
    return svg + "</svg>";
}

struct Fixture {
    Image photo;
    Size textSize;
    std::shared_ptr<const svgmark::SvgDrawing> logo;
    std::shared_ptr<const svgmark::SvgDrawing> icon;

    Fixture() {
        photo = Image::allocate(kPhoto.width, kPhoto.height, false);
        ImageView view = photo.view();
        for (int y = 0; y < kPhoto.height; ++y) {
            std::uint8_t* row = view.row(y);
            for (int x = 0; x < kPhoto.width; ++x) {
                row[4 * x] = std::uint8_t(x), row[4 * x + 1] = std::uint8_t(y), row[4 * x + 2] = std::uint8_t(x + y);
                row[4 * x + 3] = 255;
            }
        }
        const textmark::TextOutline outline = textmark::LayOutText({kText}, {});
        textSize = textmark::TextLayerSize(outline, kPhoto, Settings(), textmark::TextMarkStyle{}.fontPixelSize);
        if (!svgmark::SvgDrawing::fromBytes(LogoOfSize(textSize), QStringLiteral("logo.svg"), logo).isNone())
            std::abort();
        QFile file(QStringLiteral(BILDSIEGEL_ICON));
        if (!file.open(QIODevice::ReadOnly) ||
            !svgmark::SvgDrawing::fromBytes(file.readAll(), file.fileName(), icon).isNone())
            std::abort();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Lays `mark` on a fresh copy of the photo per iteration; `fresh` makes the mark anew
// first, so every iteration is the mark's first photo.
template <typename MakeMark>
void Run(benchmark::State& state, MakeMark makeMark, bool fresh) {
    Fixture& f = Shared();
    auto mark = makeMark();
    for (auto _ : state) {
        state.PauseTiming();
        Image photo = Image::copyOf(f.photo.view());
        if (fresh)
            mark = makeMark();
        state.ResumeTiming();
        ImageView view = photo.view();
        const auto placed = mark->photoMark().compose(view, {}, Settings()).placed;
        if (!placed) {
            state.SkipWithError("nothing placed");
            break;
        }
        state.counters["markWidth"] = placed->layer.get()->watermarkSize.width;
        state.counters["markHeight"] = placed->layer.get()->watermarkSize.height;
    }
}

struct TextHolder {
    textmark::TextMarkCache cache{textmark::TextMarkStyle{}};
    textmark::ParsedTemplate parsed = textmark::ParseTemplate(kText);
    PhotoMark photoMark() { return PhotoMark(cache, parsed); }
};
struct SvgHolder {
    explicit SvgHolder(std::shared_ptr<const svgmark::SvgDrawing> drawing) : cache(std::move(drawing)) {}
    svgmark::SvgMarkCache cache;
    PhotoMark photoMark() { return PhotoMark(cache); }
};

auto Text() {
    return [] { return std::make_unique<TextHolder>(); };
}
auto Logo() {
    return [] { return std::make_unique<SvgHolder>(Shared().logo); };
}
auto Icon() {
    return [] { return std::make_unique<SvgHolder>(Shared().icon); };
}

void TextMarkFirst(benchmark::State& state) { Run(state, Text(), true); }
void SvgMarkFirst(benchmark::State& state) { Run(state, Logo(), true); }
void SvgIconFirst(benchmark::State& state) { Run(state, Icon(), true); }
void TextMarkSteady(benchmark::State& state) { Run(state, Text(), false); }
void SvgMarkSteady(benchmark::State& state) { Run(state, Logo(), false); }

// Reading and checking the logo, once per run.
void SvgLoad(benchmark::State& state) {
    const QByteArray document = LogoOfSize(Shared().textSize);
    for (auto _ : state) {
        std::shared_ptr<const svgmark::SvgDrawing> drawing;
        benchmark::DoNotOptimize(svgmark::SvgDrawing::fromBytes(document, QStringLiteral("logo.svg"), drawing));
    }
}

}  // namespace

BENCHMARK(TextMarkFirst)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1);
BENCHMARK(SvgMarkFirst)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1);
BENCHMARK(SvgIconFirst)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1);
BENCHMARK(TextMarkSteady)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1);
BENCHMARK(SvgMarkSteady)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1);
BENCHMARK(SvgLoad)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
