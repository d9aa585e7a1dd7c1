// bench_adapt_legibility: does a white mark stay legible over a mixed shoot, laid fixed or
// light/dark by the photograph under it, and what does the choice cost?
//
//   bench_adapt_legibility make-photos OUTDIR SOURCE...   # a shoot from wallpaper pictures
//   bench_adapt_legibility measure PHOTO...               # the figures, one line per photo
//   bench_adapt_legibility jpeg-cost PHOTO...             # the choice on the block path
//
// make-photos crops each source to landscape or portrait (alternating), scaled to 24 MP
// (6000 x 4000 or 4000 x 6000), and makes every fourth one high-key and every fifth low-key (the
// bright studio and snow shots and the night shots that a white mark fails on), JPEG 90.
//
// measure lays two white marks on each photograph, a logo at the bottom right and a text
// line at the bottom left, and counts the marks whose contrast ratio against the
// photograph under them (both alpha-weighted in linear light) is at least 3:1: the mark's
// own colour, and as seen after the blend at visibility 255 and 150, bare and on the default
// backing plate (read against the plate over the photograph). Then the CPU time of
// decode + lay + encode per photograph, fixed against adaptive, best of three rounds.
//
// jpeg-cost times the path that keeps a JPEG's blocks with the logo laid fixed, and with it
// adapting (the writer holds the rows under the logo until it has measured them and chosen),
// best of three rounds.

#include "imaging/EngineView.h"
#include "imaging/JpegKeepingBlocks.h"
#include "watermark/AdaptiveMark.h"
#include "watermark/ComposeWatermark.h"
#include "watermark/DarkVariant.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace bildsiegel;

namespace {

QImage Shoot(const QImage& source, int index) {
    const bool portrait = index % 2 == 1;
    // The largest 3:2 (or 2:3) crop, taken from a different side each time.
    const double aspect = portrait ? 2.0 / 3.0 : 3.0 / 2.0;
    int width = source.width(), height = static_cast<int>(width / aspect);
    if (height > source.height()) {
        height = source.height();
        width = static_cast<int>(height * aspect);
    }
    const int x = (index / 2) % 3 * (source.width() - width) / 2;
    const int y = (index / 3) % 3 * (source.height() - height) / 2;
    QImage photo = source.copy(x, y, width, height).convertToFormat(QImage::Format_RGB32);
    // One camera's two sizes, as a real shoot has them: the layers are prepared once each.
    photo = photo.scaled(portrait ? QSize(4000, 6000) : QSize(6000, 4000), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
    if (index % 4 == 3 || index % 5 == 4) {
        // Exposure in linear light: +1.6 stops (high-key) or -2 stops (low-key).
        const double gain = index % 4 == 3 ? 3.0 : 0.25;
        for (int row = 0; row < photo.height(); ++row) {
            auto* p = reinterpret_cast<QRgb*>(photo.scanLine(row));
            for (int col = 0; col < photo.width(); ++col) {
                auto shift = [&](int v) {
                    const double linear = std::min(1.0, kSrgbToLinear[v] / double(kLinearOne) * gain);
                    return static_cast<int>(std::lround(255 * (linear <= 0.0031308 ? 12.92 * linear
                                                                                  : 1.055 * std::pow(linear, 1 / 2.4) - 0.055)));
                };
                p[col] = qRgb(shift(qRed(p[col])), shift(qGreen(p[col])), shift(qBlue(p[col])));
            }
        }
    }
    return photo;
}

Image FromQImage(QImage image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    return Image::copyOf(imaging::ViewOf(image));
}

// A round white badge with a letter cut out of it, anti-aliased.
Image WhiteLogo() {
    QImage logo(600, 600, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 40));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(30, 30, 540, 540));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(360);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 600, 600), Qt::AlignCenter, QStringLiteral("B"));
    painter.end();
    return FromQImage(logo);
}

Image WhiteTextLine() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(120);
    const QString text = QStringLiteral("© 2026 Anna Beispiel · Fotografie");
    const QFontMetrics metrics(font);
    QImage line(metrics.horizontalAdvance(text) + 20, metrics.height() + 10, QImage::Format_ARGB32);
    line.fill(Qt::transparent);
    QPainter painter(&line);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(line.rect(), Qt::AlignCenter, text);
    painter.end();
    return FromQImage(line);
}

struct Mark {
    const char* name;
    WatermarkSettings settings;
    std::unique_ptr<AdaptiveMark> adaptive;
    std::unique_ptr<AdaptiveMark> plated;  // adaptive on the default backing plate
    std::unique_ptr<WatermarkCache> fixed;
};

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

int MakePhotos(const QString& outDir, const QStringList& sources) {
    QDir().mkpath(outDir);
    int index = 0;
    for (const QString& path : sources) {
        const QImage source(path);
        if (source.isNull() || std::min(source.width(), source.height()) < 900)
            continue;
        const QImage photo = Shoot(source, index);
        const QString target = QStringLiteral("%1/%2-%3.jpg").arg(outDir).arg(index, 3, 10, QChar('0')).arg(QFileInfo(path).baseName());
        if (!photo.save(target, "JPEG", 90))
            return 1;
        std::printf("%s %dx%d\n", qPrintable(target), photo.width(), photo.height());
        ++index;
    }
    return 0;
}

int Measure(const QStringList& photos) {
    std::vector<Mark> marks(2);
    marks[0].name = "logo";
    marks[0].settings.anchor = WatermarkAnchor::BottomRight;
    marks[0].settings.sizePercent = 15;
    marks[0].settings.sizeReference = SizeReference::ShorterSide;
    marks[0].settings.marginPerMille = 30;
    marks[1].name = "text";
    marks[1].settings.anchor = WatermarkAnchor::BottomLeft;
    marks[1].settings.sizePercent = 45;
    marks[1].settings.marginPerMille = 30;
    const Image logo = WhiteLogo(), text = WhiteTextLine();
    for (Mark& mark : marks) {
        const Image& pixels = &mark == &marks[0] ? logo : text;
        mark.adaptive = std::make_unique<AdaptiveMark>(Image::copyOf(pixels.view()), Image(), true);
        mark.plated = std::make_unique<AdaptiveMark>(Image::copyOf(pixels.view()), Image(), true, PlateStyle{});
        mark.fixed = std::make_unique<WatermarkCache>(Image::copyOf(pixels.view()));
    }

    int total = 0, fixedOwn = 0, adaptedOwn = 0, fixedSeen255 = 0, adaptedSeen255 = 0, fixedSeen150 = 0,
        adaptedSeen150 = 0, platedSeen255 = 0, platedSeen150 = 0, dark = 0;
    std::printf("photo\tmark\tunder\tfixed\tadaptive\tvariant\tseen255 fixed/adaptive/plate\tseen150 fixed/adaptive/plate\n");
    for (const QString& path : photos) {
        QImage decoded(path);
        decoded = decoded.convertToFormat(QImage::Format_RGB32);
        const ImageView photo = imaging::ViewOf(decoded);
        for (Mark& mark : marks) {
            const auto light = PlaceLightVariant(*mark.adaptive, photo.size(), mark.settings);
            const LinearSums under = MeasureFootprint(photo, *light);
            const double background = under.luminance();
            const AdaptedPlacement placed = PlaceAdapted(*mark.adaptive, under, photo.size(), mark.settings);
            const double fixed = ContrastRatio(1.0, background);
            const double adapted = ContrastRatio(mark.adaptive->luminance(placed.variant), background);
            // As seen: the output under the same footprint.
            double seen[2][3];
            // On a plate, the mark is read against the plate over the photograph.
            const AdaptedPlacement plated = PlaceAdapted(*mark.plated, under, photo.size(), mark.settings);
            Image behind = Image::copyOf(photo);
            BlendWatermark(behind.view(), plated.plate, 255);
            const double plateBackground = MeasureFootprint(behind.view(), *light).luminance();
            for (int v = 0; v < 2; ++v) {
                const int visibility = v == 0 ? 255 : 150;
                for (int a = 0; a < 3; ++a) {
                    Image output = Image::copyOf(photo);
                    if (a == 2)
                        BlendAdapted(output.view(), plated, visibility);
                    else
                        BlendWatermark(output.view(), a == 0 ? *light : *placed.mark, visibility);
                    seen[v][a] = ContrastRatio(MeasureFootprint(output.view(), *light).luminance(),
                                               a == 2 ? plateBackground : background);
                }
            }
            ++total;
            fixedOwn += fixed >= 3.0;
            adaptedOwn += adapted >= 3.0;
            fixedSeen255 += seen[0][0] >= 3.0;
            adaptedSeen255 += seen[0][1] >= 3.0;
            fixedSeen150 += seen[1][0] >= 3.0;
            adaptedSeen150 += seen[1][1] >= 3.0;
            platedSeen255 += seen[0][2] >= 3.0;
            platedSeen150 += seen[1][2] >= 3.0;
            dark += placed.variant == MarkVariant::Dark;
            std::printf("%s\t%s\t%.3f\t%.2f\t%.2f\t%s\t%.2f/%.2f/%.2f\t%.2f/%.2f/%.2f\n",
                        qPrintable(QFileInfo(path).fileName()), mark.name, background, fixed, adapted,
                        placed.variant == MarkVariant::Dark ? "dunkel" : "hell", seen[0][0], seen[0][1], seen[0][2],
                        seen[1][0], seen[1][1], seen[1][2]);
        }
    }
    auto share = [&](int n) { return 100.0 * n / std::max(total, 1); };
    std::printf("\nmarks %d on %lld photos, dark variant chosen %d\n", total, static_cast<long long>(photos.size()), dark);
    std::printf("contrast >= 3:1, mark's own colour: fixed white %.1f %%, adaptive %.1f %%\n", share(fixedOwn), share(adaptedOwn));
    std::printf("as seen at visibility 255:           fixed white %.1f %%, adaptive %.1f %%\n", share(fixedSeen255),
                share(adaptedSeen255));
    std::printf("as seen at visibility 150:           fixed white %.1f %%, adaptive %.1f %%\n", share(fixedSeen150),
                share(adaptedSeen150));
    std::printf("adaptive on the default plate:       visibility 255 %.1f %%, 150 %.1f %%\n", share(platedSeen255),
                share(platedSeen150));

    // The cost: decode, lay both marks, encode, per round over all photographs.
    double best[2] = {1e30, 1e30};
    for (int round = 0; round < 3; ++round)
        for (int adaptive = 0; adaptive < 2; ++adaptive) {
            const double start = CpuSeconds();
            for (const QString& path : photos) {
                QImage decoded(path);
                decoded = decoded.convertToFormat(QImage::Format_RGB32);
                ImageView photo = imaging::ViewOf(decoded);
                for (Mark& mark : marks) {
                    if (adaptive)
                        ComposeAdapted(photo, *mark.adaptive, mark.settings);
                    else
                        ComposeWatermark(photo, *mark.fixed, mark.settings);
                }
                QBuffer encoded;
                encoded.open(QIODevice::WriteOnly);
                decoded.save(&encoded, "JPEG", 90);
            }
            best[adaptive] = std::min(best[adaptive], CpuSeconds() - start);
        }
    std::printf("CPU per photo (decode + 2 marks + encode, best of 3): fixed %.1f ms, adaptive %.1f ms, ratio %.3f\n",
                1000 * best[0] / photos.size(), 1000 * best[1] / photos.size(), best[1] / best[0]);
    return 0;
}

int JpegCost(const QStringList& photos) {
    WatermarkSettings settings;
    settings.anchor = WatermarkAnchor::BottomRight;
    settings.sizePercent = 15;
    settings.sizeReference = SizeReference::ShorterSide;
    settings.marginPerMille = 30;
    const Image white = WhiteLogo();
    WatermarkCache logo(Image::copyOf(white.view()));
    WatermarkCache dark(DeriveDarkVariant(white.view()));
    const double lightLuminance = MeasureMark(white.view()).luminance();
    const double darkLuminance = MeasureMark(dark.watermark().view()).luminance();
    const imaging::MarkForBlocks fixed{[&](Size upright, const ColourConversion* colours) {
                                           return logo.prepared(upright, settings, colours);
                                       },
                                       {}, settings.visibility};
    const imaging::MarkForBlocks adapting{nullptr, {}, settings.visibility,
                                          [&](Size upright, const ColourConversion* colours) {
                                              return imaging::MarkLooks{{logo.prepared(upright, settings, colours), nullptr},
                                                                        {dark.prepared(upright, settings, colours), nullptr},
                                                                        lightLuminance, darkLuminance};
                                          }};
    QTemporaryDir dir;
    double best[2] = {1e30, 1e30};
    int darkChosen = 0;
    for (int round = 0; round < 3; ++round)
        for (int adaptive = 0; adaptive < 2; ++adaptive) {
            double spent = 0;
            for (const QString& path : photos) {
                const QString target = dir.filePath(QStringLiteral("%1-%2").arg(adaptive).arg(QFileInfo(path).fileName()));
                const double start = CpuSeconds();
                const auto kept =
                    imaging::WriteJpegKeepingBlocks(path, target, std::span(adaptive ? &adapting : &fixed, 1));
                spent += CpuSeconds() - start;
                if (!kept.applied)
                    std::fprintf(stderr, "not on the block path: %s\n", qPrintable(path));
                else if (round == 0 && adaptive && kept.variants.front() == MarkVariant::Dark)
                    ++darkChosen;
                QFile::remove(target);
            }
            best[adaptive] = std::min(best[adaptive], spent);
        }
    std::printf("block path per photo (CPU, best of 3): fixed logo %.1f ms, adapting logo %.1f ms: adaptive/fixed %.3f"
                " (dark chosen on %d of %lld)\n",
                1000 * best[0] / photos.size(), 1000 * best[1] / photos.size(), best[1] / best[0], darkChosen,
                static_cast<long long>(photos.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // fonts for the text line
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args[0] == QLatin1String("make-photos"))
        return MakePhotos(args[1], args.mid(2));
    if (args.size() >= 2 && args[0] == QLatin1String("measure"))
        return Measure(args.mid(1));
    if (args.size() >= 2 && args[0] == QLatin1String("jpeg-cost"))
        return JpegCost(args.mid(1));
    std::fprintf(stderr, "usage: bench_adapt_legibility make-photos OUTDIR SOURCE... | measure PHOTO... | jpeg-cost PHOTO...\n");
    return 2;
}
