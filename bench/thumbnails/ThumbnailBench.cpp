// How quickly a folder of 200 photographs of 6000 x 4000 pixels comes up in the grid:
// (a) all names listed, (b) the first 24 thumbnails (what a large window shows) ready,
// (c) every thumbnail made; and the peak memory of the process. Then (d) the second visit:
// the same folder chosen again in a new grid, whose thumbnails now come from the desktop's
// shared cache (XDG_CACHE_HOME points into the run's own folder, emptied at the start).
//
//   bench_thumbnails [--photos N] [--keep DIR]
//
// The photographs are made once per run by a child process (so making them does not count
// towards the peak memory): one JPEG is encoded and hard-linked N times, once without and
// once with a 160 x 120 Exif thumbnail as cameras write it. Hard links share the page cache,
// so the figures are for a warm cache.
#include "imaging/ImageReader.h"
#include "selection/FolderListing.h"
#include "selection/ThumbnailGrid.h"
#include "selection/ThumbnailModel.h"

#include <exiv2/exiv2.hpp>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

using namespace bildsiegel::selection;

namespace {

long peakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// A photograph-like picture: gradients and noise, so the JPEG has a realistic size.
QImage makePhoto(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(60, 110, 190));
    sky.setColorAt(0.6, QColor(190, 210, 235));
    sky.setColorAt(1, QColor(70, 120, 60));
    p.fillRect(img.rect(), sky);
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromHsv(int(rng->bounded(360)), 120, 200, 90));
        p.setPen(Qt::NoPen);
        const int r = 50 + int(rng->bounded(600));
        p.drawEllipse(QPoint(int(rng->bounded(w)), int(rng->bounded(h))), r, r / 2);
    }
    p.end();
    // Fine grain, as a sensor gives: costs the decoder as much as a real photograph.
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        quint32 s = 2463534242u + y;
        for (int x = 0; x < w; ++x) {
            s ^= s << 13; s ^= s >> 17; s ^= s << 5;
            const int n = int(s & 15) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

int makeCorpus(const QString& dir, int count, bool exifThumbnail) {
    QDir().mkpath(dir);
    const QString first = QDir(dir).filePath("DSC_0001.jpg");
    const QImage photo = makePhoto(6000, 4000);
    if (!photo.save(first, "JPEG", 88)) return 1;
    if (exifThumbnail) {
        QByteArray thumb;
        QBuffer buf(&thumb);
        buf.open(QIODevice::WriteOnly);
        // Cameras letterbox a 3:2 photograph into the 4:3 thumbnail with black bars.
        QImage letterboxed(160, 120, QImage::Format_RGB32);
        letterboxed.fill(Qt::black);
        QPainter(&letterboxed).drawImage(QRect(0, 7, 160, 106), photo.scaled(160, 106, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        letterboxed.save(&buf, "JPEG", 80);
        auto image = Exiv2::ImageFactory::open(first.toStdString());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb.constData()),
                                                size_t(thumb.size()));
        image->setExifData(exif);
        image->writeMetadata();
    }
    for (int i = 2; i <= count; ++i) {
        const QString name = QDir(dir).filePath(QStringLiteral("DSC_%1.jpg").arg(i, 4, 10, QChar('0')));
        std::error_code ec;
        std::filesystem::create_hard_link(first.toStdString(), name.toStdString(), ec);
        if (ec && !QFile::copy(first, name)) return 1;
    }
    return 0;
}

template <typename Pred>
bool spinUntil(Pred done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // Sleeps between events as the window's own loop does: the overload with a time limit
    // ignores WaitForMoreEvents and polls, which took a core from the two workers.
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runScenario(const char* title, const QString& folder, int count) {
    std::printf("\n%s\n", title);
    {
        // One thumbnail on this thread alone: the cost of a job without any contention.
        std::vector<double> times;
        QSize got;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            const auto loaded = bildsiegel::imaging::ReadThumbnail(QDir(folder).filePath("DSC_0001.jpg"), {130, 130});
            times.push_back(t.nsecsElapsed() / 1e6);
            got = loaded.image.size();
        }
        std::sort(times.begin(), times.end());
        std::printf("  one thumbnail, one thread (median): %7.1f ms  (%dx%d)\n", times[2], got.width(), got.height());
    }
    {
        ThumbnailGrid grid;
        grid.resize(940, 700);  // six columns by four rows: 24 thumbnails in view
        grid.show();
        QCoreApplication::processEvents();

        QElapsedTimer t;
        int firstScreen = 0;
        QObject::connect(grid.thumbnailModel(), &ThumbnailModel::thumbnailMade, [&](int row, bool) {
            if (row < 24) ++firstScreen;
        });
        t.start();
        grid.setFolder(folder);
        grid.repaint();  // names and placeholders on screen
        const double listed = t.nsecsElapsed() / 1e6;
        const auto [first, last] = grid.visibleRows();
        const bool ok = spinUntil([&] { return firstScreen >= 24; }, 60000);
        const double first24 = t.nsecsElapsed() / 1e6;
        std::printf("  (a) %d names listed and painted:   %8.1f ms\n", grid.model()->rowCount(), listed);
        std::printf("  (b) first 24 thumbnails ready:     %8.1f ms%s  (rows %d..%d in view)\n", first24,
                    ok ? "" : "  TIMEOUT", first, last);
    }
    {
        ThumbnailModel model;
        int made = 0;
        QObject::connect(&model, &ThumbnailModel::thumbnailMade, [&](int, bool) { ++made; });
        QElapsedTimer t;
        t.start();
        model.setFolder(folder);
        model.requestThumbnails(0, count - 1, 0);
        const bool ok = spinUntil([&] { return made >= count; }, 600000);
        const double all = t.nsecsElapsed() / 1e6;
        std::printf("  (c) all %d thumbnails made:       %8.1f ms%s  (%.1f ms each on %d workers, %d held)\n",
                    count, all, ok ? "" : "  TIMEOUT", all / count, model.loader().maxRunning(),
                    model.cachedCount());
    }
    {
        ThumbnailGrid grid;
        grid.resize(940, 700);
        grid.show();
        QCoreApplication::processEvents();
        int firstScreen = 0;
        QObject::connect(grid.thumbnailModel(), &ThumbnailModel::thumbnailMade, [&](int row, bool) {
            if (row < 24) ++firstScreen;
        });
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer t;
        t.start();
        grid.setFolder(folder);
        grid.repaint();
        const bool ok = spinUntil([&] { return firstScreen >= 24; }, 60000);
        const double first24 = t.nsecsElapsed() / 1e6;
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const auto ms = [](const timeval& a, const timeval& b) {
            return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_usec - a.tv_usec) / 1e3;
        };
        std::printf("  (d) second visit, first 24 ready:  %8.1f ms%s  (CPU user+sys %.1f ms)\n", first24,
                    ok ? "" : "  TIMEOUT", ms(before.ru_utime, after.ru_utime) + ms(before.ru_stime, after.ru_stime));
    }
    std::printf("  peak memory so far:                %8ld MiB\n", peakRssMiB());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && QByteArray(argv[1]) == "--make-corpus")
        return makeCorpus(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), QByteArray(argv[4]) == "exif");

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 200;
    QString keep;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--photos") count = atoi(argv[++i]);
        else if (QByteArray(argv[i]) == "--keep") keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir tmp;
    const QString root = keep.isEmpty() ? tmp.path() : keep;
    // The thumbnail cache starts empty, so the first visit makes every thumbnail.
    const QString cache = QDir(root).filePath("cache");
    QDir(cache).removeRecursively();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

    struct Variant { const char* dir; const char* mode; const char* title; };
    const Variant variants[] = {
        {"plain", "plain", "200 JPEGs 6000x4000 without Exif thumbnail (scaled decode)"},
        {"exif", "exif", "200 JPEGs 6000x4000 with a 160x120 Exif thumbnail"},
    };
    for (const Variant& v : variants) {
        const QString folder = QDir(root).filePath(v.dir);
        if (!QFile::exists(QDir(folder).filePath("DSC_0001.jpg"))) {
            QElapsedTimer t;
            t.start();
            const int rc = QProcess::execute(QCoreApplication::applicationFilePath(),
                                             {"--make-corpus", folder, QString::number(count), v.mode});
            if (rc != 0) {
                std::fprintf(stderr, "cannot make the photographs in %s\n", qPrintable(folder));
                return 1;
            }
            std::printf("made %s in %.1f s\n", qPrintable(folder), t.elapsed() / 1000.0);
        }
    }
    std::printf("baseline peak memory:                %8ld MiB\n", peakRssMiB());
    for (const Variant& v : variants) runScenario(v.title, QDir(root).filePath(v.dir), count);

    // Listing alone, for a folder of 1000 files (names only: no file is opened).
    const QString big = QDir(root).filePath("thousand");
    QDir().mkpath(big);
    for (int i = 0; i < 1000; ++i) {
        QFile f(QDir(big).filePath(QStringLiteral("IMG_%1.JPG").arg(i)));
        f.open(QIODevice::WriteOnly);
    }
    QElapsedTimer t;
    t.start();
    const int n = int(ListImageFiles(big).size());
    std::printf("\nlisting a folder of %d files:        %8.1f ms\n", n, t.nsecsElapsed() / 1e6);
    return 0;
}
