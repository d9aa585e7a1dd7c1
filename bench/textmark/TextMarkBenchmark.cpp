// A text mark against an image mark of the same pixel size on a 24 MP photo, shadow on,
// as one photo of a batch: the text mark reads the photo's metadata, fills a two-line
// template whose text differs on every photo, renders and shadows it anew; the image mark
// is prepared once per photo size and then only blended. Besides, the decode and encode
// of a 24 MP JPEG, which every photo of a batch costs whatever its mark.
//
// The mark is fitted to 30 % of the photo's shorter side (a 1200 x 1200 box on 6000 x 4000).

#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"
#include "batch/PhotoMark.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>

using namespace bildsiegel;

namespace {

constexpr Size kPhoto{6000, 4000};
const QString kTemplate = QStringLiteral("© {Jahr} {Fotograf}\n{Dateiname} · {Datum} {Uhrzeit}");

struct Fixture {
    QTemporaryDir dir;
    QString jpeg;  // a 24 MP JPEG with Exif
    Image photo;   // its pixels, composed on a fresh copy per iteration
    Image textLayerSample;

    Fixture() {
        QImage image(kPhoto.width, kPhoto.height, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) row[x] = qRgb(x & 255, y & 255, (x + y) & 255);
        }
        jpeg = dir.filePath(QStringLiteral("IMG_0001.jpg"));
        image.save(jpeg, "JPEG", 90);
        auto tagged = Exiv2::ImageFactory::open(QFile::encodeName(jpeg).toStdString());
        tagged->readMetadata();
        tagged->exifData()["Exif.Image.Artist"] = "Anna Beispiel";
        tagged->exifData()["Exif.Photo.DateTimeOriginal"] = "2026:12:13 14:05:00";
        tagged->writeMetadata();
        photo = Image::allocate(kPhoto.width, kPhoto.height, false);
        std::memcpy(photo.view().data, image.constBits(), std::size_t(image.sizeInBytes()));
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

WatermarkSettings Settings() {
    WatermarkSettings s;
    s.shadow = true;
    s.anchor = WatermarkAnchor::BottomRight;
    s.sizePercent = 30;
    s.sizeReference = SizeReference::ShorterSide;
    return s;
}

// The text mark's layer for one photo, as ComposeTextMark renders it.
Image RenderForPhoto(const QStringList& lines, const textmark::TextMarkStyle& style) {
    const textmark::TextOutline outline = textmark::LayOutText(lines, style);
    return textmark::RenderTextLayer(outline, style, textmark::TextLayerSize(outline, kPhoto, Settings(), 64));
}

void TextMark(benchmark::State& state) {
    Fixture& f = Shared();
    const textmark::ParsedTemplate parsed = textmark::ParseTemplate(kTemplate);
    textmark::TextMarkCache cache(textmark::TextMarkStyle{});
    const PhotoMark mark(cache, parsed);
    int photoNumber = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Image photo = Image::copyOf(f.photo.view());
        state.ResumeTiming();
        QStringList lines = mark.linesFor(f.jpeg);
        lines.back() += QString::number(++photoNumber);  // every photo of a batch has its own text
        WatermarkCache layer(RenderForPhoto(lines, cache.style()));
        ImageView view = photo.view();
        benchmark::DoNotOptimize(ComposeWatermark(view, layer, Settings()));
    }
}

void ImageMarkSameSize(benchmark::State& state) {
    Fixture& f = Shared();
    textmark::TextMarkCache unused(textmark::TextMarkStyle{});
    const textmark::ParsedTemplate parsed = textmark::ParseTemplate(kTemplate);
    const QStringList lines = PhotoMark(unused, parsed).linesFor(f.jpeg);
    WatermarkCache layer(RenderForPhoto(lines, {}));  // an image of exactly the text's size
    state.counters["markWidth"] = layer.watermark().width();
    state.counters["markHeight"] = layer.watermark().height();
    for (auto _ : state) {
        state.PauseTiming();
        Image photo = Image::copyOf(f.photo.view());
        state.ResumeTiming();
        ImageView view = photo.view();
        benchmark::DoNotOptimize(ComposeWatermark(view, layer, Settings()));
    }
}

void DecodeAndEncodeFloor(benchmark::State& state) {
    Fixture& f = Shared();
    QTemporaryDir out;
    int n = 0;
    for (auto _ : state) {
        imaging::LoadedImage loaded = imaging::ReadImage(f.jpeg);
        const QString target = QDir(out.path()).filePath(QStringLiteral("out%1.jpg").arg(++n));
        benchmark::DoNotOptimize(imaging::WriteImageNoOverwrite(loaded.image, target, f.jpeg));
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(TextMark)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1);
BENCHMARK(ImageMarkSameSize)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1);
BENCHMARK(DecodeAndEncodeFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
