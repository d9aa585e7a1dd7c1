// What the block-keeping JPEG path costs for one mark and for several, beside the
// decode + encode floor (djpeg | cjpeg -quality 90) of the same photograph in the same
// run (the machine is shared: compare ratios, not bare times).
//
//   bench_jpeg_blocks PHOTO.jpg [RUNS] [KEEP_FOLDER]
//
// Per case the CPU seconds (user + system) of one photograph in steady state: the mark's
// preparation (once per photo size, cached) is done by a first run that is not counted.
// KEEP_FOLDER: each case's output is kept there, as <case>.jpg.

#include "imaging/EngineView.h"
#include "imaging/JpegKeepingBlocks.h"
#include "watermark/WatermarkCache.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bildsiegel;
using namespace bildsiegel::imaging;

// Adds user and system time for `who` (RUSAGE_SELF or RUSAGE_CHILDREN), summing whole seconds and
// microseconds apart; e.g. user 1 s + 500000 µs and system 0 s + 250000 µs give 1 + 750000 / 1e6 =
// 1.75 s.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A logo: translucent plate, opaque frame and disc.
Image Logo() {
    // Painted premultiplied, then converted to straight ARGB32 before the copy, so the Image
    // receives unpremultiplied pixels.
    QImage image(800, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 140));
    painter.setPen(QPen(QColor(20, 20, 20), 12));
    painter.drawRoundedRect(QRectF(10, 10, 780, 280), 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30, 230));
    painter.drawEllipse(QPointF(150, 150), 90, 90);
    painter.setBrush(QColor(20, 20, 20));
    painter.drawRect(280, 120, 440, 60);
    painter.end();
    image = image.convertToFormat(QImage::Format_ARGB32);
    return Image::copyOf(ViewOf(image));
}

// A credit line's worth of glyph-like strokes, white on a soft dark edge.
Image CreditLine() {
    QImage image(1500, 70, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Strokes start every 19 px: x = 8, 27, ... up to 1475 gives 78 strokes, and the 11 with i % 7
    // == 6 are skipped, leaving 67; i % 3 lowers the top by 0 to 8 px and shortens the stroke by
    // as much.
    for (int x = 8, i = 0; x < 1480; x += 19, ++i) {
        if (i % 7 == 6)
            continue;  // a space between words
        // The shadow is drawn first, 2 px right and down, so the white stroke lies over it.
        painter.setBrush(QColor(0, 0, 0, 90));
        painter.drawRoundedRect(QRectF(x + 2, 14 + (i % 3) * 4, 14, 46 - (i % 3) * 4), 3, 3);
        painter.setBrush(QColor(255, 255, 255, 255));
        painter.drawRoundedRect(QRectF(x, 12 + (i % 3) * 4, 12, 44 - (i % 3) * 4), 3, 3);
    }
    painter.end();
    image = image.convertToFormat(QImage::Format_ARGB32);
    return Image::copyOf(ViewOf(image));
}

// The cache sits behind a unique_ptr, so a Mark can be moved but not copied; forBlocks builds a
// fresh MarkForBlocks from the cache and settings on each call.
struct Mark {
    std::unique_ptr<WatermarkCache> cache;
    WatermarkSettings settings;

    MarkForBlocks forBlocks() const { return MarkOfWatermark(*cache, settings); }
};

Mark MakeMark(Image image, WatermarkAnchor anchor) {
    // The settings start default-constructed; only fit, anchor and margin are set here.
    Mark mark{std::make_unique<WatermarkCache>(std::move(image)), {}};
    mark.settings.fitToPhoto = false;
    mark.settings.anchor = anchor;
    mark.settings.marginPerMille = 20;
    return mark;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHOTO.jpg [RUNS] [KEEP_FOLDER]\n", argv[0]);
        return 2;
    }
    const QString photo = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString keep = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;

    const Mark logo = MakeMark(Logo(), WatermarkAnchor::BottomRight);
    const Mark line = MakeMark(CreditLine(), WatermarkAnchor::BottomLeft);
    // Each credit-line case gets its own image and cache, so the top and bottom anchors do not
    // share one.
    const Mark lineTop = MakeMark(CreditLine(), WatermarkAnchor::TopLeft);
    const struct {
        const char* name;
        std::vector<const Mark*> marks;
    } cases[] = {
        {"logo, bottom right", {&logo}},
        {"credit line, bottom left", {&line}},
        {"credit line, top left", {&lineTop}},
        {"logo + line, bottom corners", {&line, &logo}},
        {"logo + line, opposite corners", {&lineTop, &logo}},
    };

    const std::string floorCommand = "djpeg '" + photo.toStdString() + "' | cjpeg -quality 90 > /dev/null";
    double floor = 0;
    for (int i = 0; i < runs; ++i) {
        // RUSAGE_CHILDREN counts only children already waited for; std::system waits, so the
        // shell, djpeg and cjpeg of each run all fall inside this difference.
        const double before = CpuSeconds(RUSAGE_CHILDREN);
        if (std::system(floorCommand.c_str()) != 0) {
            std::fprintf(stderr, "the floor failed: %s\n", floorCommand.c_str());
            return 1;
        }
        floor += CpuSeconds(RUSAGE_CHILDREN) - before;
    }
    // Mean CPU seconds per run; every case's ratio is divided by it.
    floor /= runs;
    std::printf("| %-30s | %9s | %8s |\n|---|--:|--:|\n", "case", "CPU s", "to floor");
    std::printf("| %-30s | %9.3f | %7.2fx |\n", "floor: djpeg | cjpeg -quality 90", floor, 1.0);

    int written = 0;
    for (const auto& c : cases) {
        std::vector<MarkForBlocks> marks;
        for (const Mark* mark : c.marks)
            marks.push_back(mark->forBlocks());
        double total = 0;
        // runs + 1 writes per case: with runs = 5, six writes run and only i = 1 to 5 are added to
        // the total.
        for (int i = 0; i <= runs; ++i) {  // the first prepares the marks
            // The counter is shared by all cases, so every target name is new.
            const QString target = scratch.filePath(QStringLiteral("out%1.jpg").arg(++written));
            const double before = CpuSeconds(RUSAGE_SELF);
            const BlockKeepingResult result = WriteJpegKeepingBlocks(photo, target, marks);
            const double spent = CpuSeconds(RUSAGE_SELF) - before;
            // One failed write ends the whole benchmark with status 1, leaving the table
            // unfinished.
            if (!result.applied || result.report.outcome != WriteOutcome::Written) {
                std::fprintf(stderr, "%s: the block path did not write the photograph\n", c.name);
                return 1;
            }
            if (i > 0)
                total += spent;
            // Only the last counted run is kept. Each run of characters outside a to z becomes one
            // dash, e.g. "logo + line, bottom corners" gives "logo-line-bottom-corners"; the old
            // file is removed first because QFile::copy does not overwrite.
            if (i == runs && !keep.isEmpty()) {
                QString name = QString::fromLatin1(c.name);
                name.replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-"));
                QFile::remove(QDir(keep).filePath(name + QStringLiteral(".jpg")));
                QFile::copy(target, QDir(keep).filePath(name + QStringLiteral(".jpg")));
            }
            QFile::remove(target);
        }
        // E.g. a total of 0.9 s over 5 runs is 0.18 s; with a floor of 0.12 s that prints 1.50x.
        std::printf("| %-30s | %9.3f | %7.2fx |\n", c.name, total / runs, total / runs / floor);
    }
    std::printf("\nCPU seconds (user + system) per photograph, mean of %d runs; the marks prepared beforehand.\n", runs);
    return 0;
}
