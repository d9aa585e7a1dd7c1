// TIFF and PNG output of one photograph: CPU time (user + system of the writing thread),
// minor page faults and size of what the writer makes, beside what Qt's own writers make
// of the same image and, for TIFF, beside the source file it keeps the storage of.
//
//   build/bin/bench_format_writer [PHOTO] [ROUNDS]
//
// Default photo: a Debian background (mate-backgrounds or the like under
// /usr/share/backgrounds) enlarged to 6000 x 4000 with a little seeded noise, so that it
// compresses like a camera file; else the same size of made-up detail. Each case runs
// ROUNDS times (default 3); the table shows the fastest round and that round's faults
// (the first round of a case pays for fresh memory, later ones reuse it).

#include "imaging/ImageWriter.h"
#include "imaging/TiffEncoder.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace bildsiegel::imaging;

namespace {

struct Cost {
    double cpu = 0;
    long faults = 0;
};

Cost Now() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_minflt};
}

// The fastest of `rounds` runs of `work`, which returns the bytes it made.
std::pair<Cost, qint64> Measure(int rounds, const std::function<qint64(int)>& work) {
    Cost best{1e9, 0};
    qint64 size = 0;
    for (int round = 0; round < rounds; ++round) {
        const Cost before = Now();
        size = work(round);
        const Cost after = Now();
        if (after.cpu - before.cpu < best.cpu)
            best = {after.cpu - before.cpu, after.faults - before.faults};
    }
    return {best, size};
}

QImage Photo(const QString& chosen) {
    QString path = chosen;
    if (path.isEmpty()) {
        QDirIterator it(QStringLiteral("/usr/share/backgrounds"), {QStringLiteral("*.jpg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext())
            found << it.next();
        found.sort();
        // The largest, so that enlarging invents the least.
        qint64 largest = 0;
        for (const QString& f : found)
            if (QFileInfo(f).size() > largest) {
                largest = QFileInfo(f).size();
                path = f;
            }
    }
    QImage image;
    if (!path.isEmpty() && image.load(path))
        std::printf("photo: %s\n", qPrintable(path));
    if (!chosen.isEmpty())
        return image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        image = QImage(600, 400, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x + y * 5) % 256, (x * y) % 256));
    }
    image = image.convertToFormat(QImage::Format_RGB32)
                .scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto add = [&](int v) { return std::clamp(v + noise(random), 0, 255); };
            row[x] = qRgb(add(qRed(row[x])), add(qGreen(row[x])), add(qBlue(row[x])));
        }
    }
    return image;
}

qint64 QtEncoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes.size();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage image = Photo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (image.isNull()) {
        std::fprintf(stderr, "no photo\n");
        return 1;
    }
    std::printf("%d x %d, %d rounds a case\n\n", image.width(), image.height(), rounds);
    QTemporaryDir dir;

    // The sources a TIFF keeps the storage of, and a JPEG one.
    using C = detail::TiffLayout::Compression;
    const struct {
        const char* name;
        detail::TiffLayout layout;
    } kTiffSources[] = {{"lzw+predictor.tif", {C::Lzw, true, 0, 0}},
                        {"deflate+predictor.tif", {C::Deflate, true, 0, 0}},
                        {"lzw tiles 256.tif", {C::Lzw, true, 256, 256}},
                        {"uncompressed.tif", {C::None, false, 0, 0}}};
    for (const auto& source : kTiffSources)
        WriteFile(dir.filePath(QString::fromLatin1(source.name)), detail::EncodeTiff(image, source.layout).value());
    {
        QImageWriter jpeg(dir.filePath(QStringLiteral("source.jpg")), "jpeg");
        jpeg.setQuality(92);
        jpeg.write(image);
    }
    const qint64 lzwSize = QFileInfo(dir.filePath(QStringLiteral("lzw+predictor.tif"))).size();

    std::printf("%-34s %8s %9s %10s %9s\n", "case", "CPU s", "faults", "MB", "x LZW src");
    const auto row = [&](const char* name, const std::pair<Cost, qint64>& m) {
        std::printf("%-34s %8.2f %9ld %10.2f %9.2f\n", name, m.first.cpu, m.first.faults, double(m.second) / 1e6,
                    double(m.second) / double(lzwSize));
    };
    row("Qt TIFF writer (uncompressed)", Measure(rounds, [&](int) { return QtEncoded(image, "tiff"); }));
    int file = 0;
    const auto written = [&](const QString& source, const char* extension) {
        return [&, source, extension](int) {
            const QString target = dir.filePath(QStringLiteral("out%1.%2").arg(++file).arg(QLatin1String(extension)));
            const WriteReport report = WriteImageNoOverwrite(image, target, source);
            const qint64 size = QFileInfo(report.writtenPath).size();
            QFile::remove(report.writtenPath);
            return size;
        };
    };
    for (const auto& source : kTiffSources) {
        const QString name = QStringLiteral("TIFF from %1").arg(QLatin1String(source.name));
        row(qPrintable(name), Measure(rounds, written(dir.filePath(QString::fromLatin1(source.name)), "tif")));
    }
    row("TIFF from source.jpg", Measure(rounds, written(dir.filePath(QStringLiteral("source.jpg")), "tif")));
    std::printf("\n");
    row("Qt PNG writer (default)", Measure(rounds, [&](int) { return QtEncoded(image, "png"); }));
    row("PNG from source.jpg", Measure(rounds, written(dir.filePath(QStringLiteral("source.jpg")), "png")));
    return 0;
}
