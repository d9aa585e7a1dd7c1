// Draws the ten example watermarks "Bildsiegel1.png" .. "Bildsiegel10.png" into the
// folder given as the only argument. Everything is drawn from code with the DejaVu
// fonts of the system, so the files are made afresh by every build and carry no
// foreign artwork.
//
// Usage: make_example_watermarks <output folder>   (QT_QPA_PLATFORM=offscreen works)

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>

#include <cmath>
#include <functional>
#include <vector>

namespace {

QImage Canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QFont Font(const QString& family, int pixelSize, int weight = QFont::Normal, bool italic = false) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The outline of `text` centred on `centre`.
QPainterPath TextPath(const QString& text, const QFont& font, QPointF centre, double letterSpacing = 0) {
    QFont spaced = font;
    if (letterSpacing != 0)
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    QPainterPath path;
    path.addText(0, 0, spaced, text);
    const QRectF box = path.boundingRect();
    path.translate(centre - box.center());
    return path;
}

// One pass of a box blur over the alpha of a premultiplied image, along rows or columns.
void BoxBlurAlpha(std::vector<int>& alpha, int w, int h, int radius, bool rows) {
    std::vector<int> out(alpha.size());
    const int n = rows ? w : h;
    const int lines = rows ? h : w;
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> int& {
            i = std::clamp(i, 0, n - 1);
            return rows ? alpha[std::size_t(line) * w + i] : alpha[std::size_t(i) * w + line];
        };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < n; ++i) {
            const std::size_t index = rows ? std::size_t(line) * w + i : std::size_t(i) * w + line;
            out[index] = (sum + window / 2) / window;
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
    alpha.swap(out);
}

// A soft halo in `colour` from the shape of `source`: its alpha, blurred (three box
// passes come close to a Gaussian) and scaled by `strength`.
QImage SoftHalo(const QImage& source, int radius, QColor colour, double strength) {
    const int w = source.width(), h = source.height();
    std::vector<int> alpha(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y) * w + x] = qAlpha(line[x]);
    }
    for (int pass = 0; pass < 3; ++pass) {
        BoxBlurAlpha(alpha, w, h, radius, true);
        BoxBlurAlpha(alpha, w, h, radius, false);
    }
    QImage halo(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(halo.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = std::min(255, int(std::lround(alpha[std::size_t(y) * w + x] * strength)));
            line[x] = qRgba(colour.red(), colour.green(), colour.blue(), a);
        }
    }
    return halo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Draws `shape` with a blurred dark (or light) halo beneath it.
QImage WithHalo(const QImage& shape, int radius, QColor colour, double strength) {
    QImage out = SoftHalo(shape, radius, colour, strength);
    QPainter p(&out);
    p.drawImage(0, 0, shape);
    return out;
}

void Fill(QPainter& p, const QPainterPath& path, const QBrush& brush) {
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPath(path);
}

const QString kSans = QStringLiteral("DejaVu Sans");
const QString kSerif = QStringLiteral("DejaVu Serif");

// 1: a copyright line, light text with a soft dark outline: readable on any photograph.
QImage CopyrightLine() {
    QImage text = Canvas(1600, 320);
    {
        QPainter p(&text);
        p.setRenderHint(QPainter::Antialiasing);
        Fill(p, TextPath(QStringLiteral("© Bildsiegel"), Font(kSans, 190, QFont::DemiBold), {800, 160}),
             QColor(255, 255, 255, 240));
    }
    return WithHalo(text, 9, QColor(0, 0, 0), 2.2);
}

// 2: a large diagonal "MUSTER" across the whole photograph.
QImage DiagonalMuster() {
    QImage image = Canvas(1500, 1000);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(750, 500);
    p.rotate(-std::atan2(1000.0, 1500.0) * 180.0 / M_PI);
    const QPainterPath path = TextPath(QStringLiteral("MUSTER"), Font(kSans, 270, QFont::Black), {0, 0}, 10);
    p.setPen(QPen(QColor(40, 40, 40, 200), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawPath(path);
    return image;
}

// 3: "ENTWURF" in a red double frame, slightly turned like a rubber stamp.
QImage Entwurf() {
    QImage image = Canvas(1600, 700);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(800, 350);
    p.rotate(-6);
    const QColor red(200, 25, 30, 215);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(red, 22));
    p.drawRoundedRect(QRectF(-700, -230, 1400, 460), 40, 40);
    p.setPen(QPen(red, 8));
    p.drawRoundedRect(QRectF(-660, -190, 1320, 380), 26, 26);
    Fill(p, TextPath(QStringLiteral("ENTWURF"), Font(kSans, 205, QFont::Black), {0, 0}, 14), red);
    p.end();
    // A pale halo keeps the red legible on red and dark photographs.
    return WithHalo(image, 6, QColor(255, 255, 255), 1.0);
}

// Text set along a circle of `radius` around the origin, centred on the top.
void TextOnCircle(QPainter& p, const QString& text, const QFont& font, double radius, double startDegrees,
                  double spanDegrees, const QBrush& brush) {
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const double angle = startDegrees + spanDegrees * (i + 0.5) / n;
        p.save();
        p.rotate(angle);
        p.translate(0, -radius);
        Fill(p, TextPath(text.mid(i, 1), font, {0, 0}), brush);
        p.restore();
    }
}

// 4: a round seal with lettering around the rim and a star in the middle.
QImage RoundSeal() {
    QImage image = Canvas(1200, 1200);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(600, 600);
        const QColor ink(20, 45, 110, 230);
        p.setBrush(QColor(255, 255, 255, 110));
        p.setPen(QPen(ink, 26));
        p.drawEllipse(QPointF(0, 0), 540, 540);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 10));
        p.drawEllipse(QPointF(0, 0), 490, 490);
        p.drawEllipse(QPointF(0, 0), 330, 330);
        const QFont rim = Font(kSerif, 96, QFont::Bold);
        TextOnCircle(p, QStringLiteral("BILDSIEGEL · ORIGINAL · "), rim, 410, -180, 360, ink);
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 95 : 230;
            const double a = qDegreesToRadians(-90.0 + 36.0 * i);
            const QPointF pt(r * std::cos(a), r * std::sin(a) - 40);
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        Fill(p, star, ink);
        Fill(p, TextPath(QStringLiteral("GEPRÜFT"), Font(kSans, 70, QFont::Bold), {0, 215}, 6), ink);
    }
    return WithHalo(image, 6, QColor(255, 255, 255), 0.9);
}

// 5: a signature-like mark in flowing script with a swash underline.
QImage Signature() {
    QImage ink = Canvas(1600, 600);
    {
        QPainter p(&ink);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor white(255, 255, 255, 235);
        QPainterPath name = TextPath(QStringLiteral("Bildsiegel"), Font(kSerif, 230, QFont::Normal, true), {780, 260});
        QTransform slant;
        slant.translate(780, 260).shear(-0.25, 0).translate(-780, -260);
        Fill(p, slant.map(name), white);
        QPainterPath swash;
        swash.moveTo(170, 430);
        swash.cubicTo(520, 360, 980, 520, 1440, 380);
        swash.cubicTo(1300, 470, 1000, 520, 760, 500);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(white, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(swash);
    }
    return WithHalo(ink, 8, QColor(0, 0, 0), 1.6);
}

// 6: a ribbon across the top right corner; best with fitting off and the top right
// anchor, but harmless anywhere.
QImage CornerRibbon() {
    QImage image = Canvas(900, 900);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    band.moveTo(300, 0);
    band.lineTo(520, 0);
    band.lineTo(900, 380);
    band.lineTo(900, 600);
    band.closeSubpath();
    QLinearGradient shade(QPointF(410, 0), QPointF(900, 490));
    shade.setColorAt(0, QColor(175, 20, 35, 235));
    shade.setColorAt(1, QColor(120, 10, 25, 235));
    Fill(p, band, shade);
    p.setPen(QPen(QColor(255, 255, 255, 170), 5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(330, 14), QPointF(886, 570));
    p.drawLine(QPointF(498, 14), QPointF(886, 402));
    p.translate(655, 245);
    p.rotate(45);
    Fill(p, TextPath(QStringLiteral("BILDSIEGEL"), Font(kSans, 78, QFont::Bold), {0, 0}, 6),
         QColor(255, 255, 255, 245));
    return image;
}

// 7: a logo, an aperture-like emblem whose edge fades out softly.
QImage SoftLogo() {
    QImage image = Canvas(1000, 1000);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(500, 500);
    QRadialGradient disc(QPointF(0, 0), 480);
    disc.setColorAt(0.0, QColor(250, 250, 250, 200));
    disc.setColorAt(0.72, QColor(235, 235, 235, 170));
    disc.setColorAt(1.0, QColor(235, 235, 235, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(0, 0), 480, 480);
    // Six blades of an aperture around a hexagonal opening.
    const QColor blade(35, 60, 95, 215);
    for (int i = 0; i < 6; ++i) {
        p.save();
        p.rotate(60.0 * i);
        QPainterPath path;
        path.moveTo(-60, -120);
        path.lineTo(60, -330);
        path.quadTo(230, -260, 300, -120);
        path.lineTo(100, -70);
        path.closeSubpath();
        Fill(p, path, blade);
        p.restore();
    }
    Fill(p, TextPath(QStringLiteral("B"), Font(kSerif, 170, QFont::Bold), {0, 0}), blade);
    return image;
}

// 8: a repeated pattern of small marks over the whole photograph, faint by itself.
QImage TiledPattern() {
    QImage marks = Canvas(1800, 1200);
    {
        QPainter p(&marks);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = Font(kSans, 54, QFont::Bold);
        const QPainterPath tile = TextPath(QStringLiteral("© Bildsiegel"), font, {0, 0});
        int row = 0;
        for (int y = -100; y < 1400; y += 200, ++row) {
            for (int x = -200 + (row % 2) * 210; x < 2000; x += 420) {
                p.save();
                p.translate(x, y);
                p.rotate(-30);
                p.setPen(QPen(QColor(0, 0, 0, 90), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(QColor(255, 255, 255, 120));
                p.drawPath(tile);
                p.restore();
            }
        }
    }
    return marks;
}

// 9 and 10: one simple mark, a camera symbol and a word, in a light and a dark form.
QImage SimpleMark(QColor ink, QColor halo, double haloStrength) {
    QImage mark = Canvas(1600, 400);
    {
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath body;
        body.addRoundedRect(QRectF(90, 110, 260, 190), 28, 28);
        QPainterPath finder;
        finder.addRoundedRect(QRectF(150, 80, 90, 40), 10, 10);
        const QPainterPath camera = body.united(finder);
        QPainterPath lens;
        lens.addEllipse(QPointF(220, 205), 62, 62);
        QPainterPath inner;
        inner.addEllipse(QPointF(220, 205), 36, 36);
        Fill(p, camera.subtracted(lens).united(inner), ink);
        QPainterPath word = TextPath(QStringLiteral("BILDSIEGEL"), Font(kSans, 170, QFont::Bold), {0, 0}, 8);
        word.translate(390 - word.boundingRect().left(), 205 - word.boundingRect().center().y());
        Fill(p, word, ink);
    }
    return WithHalo(mark, 7, halo, haloStrength);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "Aufruf: make_example_watermarks <Zielordner>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        err << "Der Ordner " << out.path() << " kann nicht angelegt werden.\n";
        return 1;
    }
    const std::vector<std::function<QImage()>> makers = {
        CopyrightLine,
        DiagonalMuster,
        Entwurf,
        RoundSeal,
        Signature,
        CornerRibbon,
        SoftLogo,
        TiledPattern,
        [] { return SimpleMark(QColor(255, 255, 255, 235), QColor(0, 0, 0), 1.4); },
        [] { return SimpleMark(QColor(25, 25, 30, 235), QColor(255, 255, 255), 1.4); },
    };
    for (std::size_t i = 0; i < makers.size(); ++i) {
        const QString path = out.filePath(QStringLiteral("Bildsiegel%1.png").arg(i + 1));
        const QImage image = makers[i]().convertToFormat(QImage::Format_ARGB32);
        if (!image.save(path, "PNG")) {
            err << "Die Datei " << path << " kann nicht geschrieben werden.\n";
            return 1;
        }
    }
    return 0;
}
