// Lays each example watermark onto a bright and a dark photograph with the engine and
// puts the twenty results into one picture, to judge the examples at a glance.
//
// Usage: example_watermarks_sheet <folder with Bildsiegel1..10.png> <bright photo>
//                                 <dark photo> <output.png>

#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "watermark/ComposeWatermark.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

using namespace bildsiegel;

namespace {

constexpr int kCellWidth = 480;
constexpr int kCellHeight = 320;
constexpr int kGap = 12;
constexpr int kLabel = 34;

QImage Composed(const QImage& photo, const QImage& mark, const WatermarkSettings& settings) {
    QImage canvas = photo.convertToFormat(QImage::Format_RGB32);
    QImage markCopy = mark;
    WatermarkCache cache(Image::copyOf(imaging::ViewOf(markCopy)));
    ImageView view = imaging::ViewOf(canvas);
    ComposeWatermark(view, cache, settings);
    return canvas;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 5) {
        err << "Aufruf: example_watermarks_sheet <Ordner> <helles Foto> <dunkles Foto> <Ausgabe.png>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QImage photos[2];
    for (int i = 0; i < 2; ++i) {
        imaging::LoadedImage loaded = imaging::ReadImage(QString::fromLocal8Bit(argv[2 + i]));
        if (!loaded.result) {
            err << loaded.result.message << "\n";
            return 1;
        }
        // Composed at a size that shows the marks as they look on a whole photograph.
        photos[i] = loaded.image.scaled(3 * kCellWidth, 3 * kCellHeight, Qt::KeepAspectRatioByExpanding,
                                        Qt::SmoothTransformation);
        photos[i] = photos[i].copy((photos[i].width() - 3 * kCellWidth) / 2,
                                   (photos[i].height() - 3 * kCellHeight) / 2, 3 * kCellWidth, 3 * kCellHeight);
    }

    const int columns = 4;  // two examples per row, each over both photographs
    const int rows = 5;
    QImage sheet(columns * (kCellWidth + kGap) + kGap, rows * (kCellHeight + kLabel + kGap) + kGap,
                 QImage::Format_RGB32);
    sheet.fill(QColor(250, 250, 250));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    p.setFont(font);
    for (int n = 1; n <= 10; ++n) {
        const QString name = QStringLiteral("Bildsiegel%1.png").arg(n);
        imaging::LoadedImage mark = imaging::ReadImage(folder.filePath(name));
        if (!mark.result) {
            err << mark.result.message << "\n";
            return 1;
        }
        WatermarkSettings settings;  // the window's start values
        if (n == 6) {                // the corner ribbon is meant for its corner
            settings.fitToPhoto = false;
            settings.anchor = WatermarkAnchor::TopRight;
        }
        for (int i = 0; i < 2; ++i) {
            const int column = ((n - 1) % 2) * 2 + i;
            const int row = (n - 1) / 2;
            const int x = kGap + column * (kCellWidth + kGap);
            const int y = kGap + row * (kCellHeight + kLabel + kGap);
            p.setPen(Qt::black);
            p.drawText(QRect(x, y, kCellWidth, kLabel), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 %2").arg(name, i == 0 ? QStringLiteral("(hell)") : QStringLiteral("(dunkel)")));
            p.drawImage(QRect(x, y + kLabel, kCellWidth, kCellHeight), Composed(photos[i], mark.image, settings));
        }
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[4]))) {
        err << "Die Datei kann nicht geschrieben werden.\n";
        return 1;
    }
    return 0;
}
