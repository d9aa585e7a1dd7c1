/*
 * Turns the filled lines into one QPainterPath at a fixed design pixel size. Each line is shaped
 * by its own QTextLayout and shifted for the alignment, and the ink box is recorded including the
 * outline. Placement scales that box to the chosen font size and hands it to the engine. Drawing
 * maps the ink box onto the placed mark size and, for a turned mark, through the engine's map into
 * the layer, painting outline and fill as paths into a premultiplied QImage.
 */
#include "textmark/TextRenderer.h"

#include "imaging/EngineView.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bildsiegel::textmark {

namespace {

// Outlines are taken at this size and scaled to each photograph; unhinted, so the shapes
// and advances scale exactly.
constexpr int kDesignPixelSize = 200;

QFont DesignFont(const TextMarkStyle& style) {
    // The point size given here is replaced at once by the design pixel size. ForceOutline
    // restricts Qt to outline fonts, whose glyphs can be taken as paths.
    QFont font = QFontDatabase::font(style.family, style.styleName, 12);
    font.setPixelSize(kDesignPixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferAntialias));
    font.setKerning(true);
    return font;
}

}  // namespace

QString FontProblem(const QString& family, const QString& styleName) {
    // Both checks ignore case; an empty style name skips the style check.
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return QStringLiteral("Die Schrift „%1“ ist nicht installiert.").arg(family);
    if (!styleName.isEmpty() && !QFontDatabase::styles(family).contains(styleName, Qt::CaseInsensitive))
        return QStringLiteral("Die Schrift „%1“ gibt es nicht im Schnitt „%2“; vorhanden: %3.")
            .arg(family, styleName, QFontDatabase::styles(family).join(QStringLiteral(", ")));
    return {};
}

TextOutline LayOutText(const QStringList& lines, const TextMarkStyle& style) {
    TextOutline text;
    if (lines.isEmpty())
        return text;
    const QFont font = DesignFont(style);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);

    struct Line {
        std::unique_ptr<QTextLayout> layout;
        double width = 0;
    };
    std::vector<Line> laidOut;
    double widest = 0, y = 0;
    for (const QString& content : lines) {
        // Each line gets its own layout, kept alive in laidOut because its glyph runs are read
        // only after the widest line is known.
        auto layout = std::make_unique<QTextLayout>(content, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        if (line.isValid()) {
            // A width far beyond any text, together with NoWrap, keeps the single line from being
            // broken.
            line.setLineWidth(1e7);
            line.setPosition(QPointF(0, y));
            // Lines stack by their own heights, starting from y = 0.
            y += line.height();
        }
        layout->endLayout();
        const double width = line.isValid() ? line.naturalTextWidth() : 0.0;
        widest = std::max(widest, width);
        laidOut.push_back({std::move(layout), width});
    }
    for (const Line& line : laidOut) {
        double x = 0;
        if (style.alignment == TextAlignment::Center)
            x = (widest - line.width) / 2;
        else if (style.alignment == TextAlignment::Right)
            x = widest - line.width;
        for (const QGlyphRun& run : line.layout->glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                QPainterPath glyph = raw.pathForGlyph(indexes[i]);
                glyph.translate(positions[i] + QPointF(x, 0));
                text.glyphs.addPath(glyph);
            }
        }
    }
    // Winding fill makes overlapping glyphs add up, where odd-even would cut holes where they
    // overlap.
    text.glyphs.setFillRule(Qt::WindingFill);
    // E.g. 5 percent gives 10 design units, and the ink then grows by 10 on each side.
    text.outlineWidth = std::clamp(style.outlinePercent, 0.0, kMaxOutlinePercent) / 100.0 * kDesignPixelSize;
    const QRectF glyphBox = text.glyphs.boundingRect();
    if (!glyphBox.isEmpty())
        text.ink = glyphBox.adjusted(-text.outlineWidth, -text.outlineWidth, text.outlineWidth, text.outlineWidth);
    return text;
}

PlacedTurn TextPlacement(const TextOutline& text, Size photo, const WatermarkSettings& settings, int fontPixelSize) {
    if (text.empty())
        return {};
    // Its extent at the font size is what a text keeps without fitting; fitting only needs
    // its aspect, which the design size has as well.
    const double scale = double(std::clamp(fontPixelSize, kMinFontPixelSize, kMaxFontPixelSize)) / kDesignPixelSize;
    // Scale 64/200 = 0.32 turns a 1000 by 220 ink into 320 by 70.4 pixels, which the engine's
    // placement then fits or reduces.
    return PlacedTurned(PlacementOn(photo, settings), {text.ink.width() * scale, text.ink.height() * scale});
}

Size TextLayerSize(const TextOutline& text, Size photo, const WatermarkSettings& settings, int fontPixelSize) {
    return TextPlacement(text, photo, settings, fontPixelSize).layer;
}

QTransform ToQTransform(const Affine& map) { return QTransform(map.m11, map.m12, map.m21, map.m22, map.dx, map.dy); }

namespace {

// The ink's box onto `mark` (0..width, 0..height), then `place` into the layer.
Image DrawText(const TextOutline& text, const TextMarkStyle& style, Size size, Extent mark, const QTransform& place) {
    if (text.empty() || size.width <= 0 || size.height <= 0)
        return {};
    QImage canvas(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
    // Null when the pixels cannot be allocated; the empty result makes the cache throw bad_alloc.
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the ink box onto the mark's extent (its left-top corner goes to 0,0); `place` is
        // applied after that, turning and moving it into the layer.
        const double sx = mark.width / text.ink.width(), sy = mark.height / text.ink.height();
        painter.setTransform(QTransform(sx, 0, 0, sy, -text.ink.left() * sx, -text.ink.top() * sy) * place);
        painter.setPen(Qt::NoPen);
        if (text.outlineWidth > 0) {
            QPainterPathStroker stroker;
            // The stroke is centred on the glyph edge, so twice the width puts outlineWidth
            // outside the glyphs, matching the margin added to the ink box.
            stroker.setWidth(2 * text.outlineWidth);
            stroker.setJoinStyle(Qt::RoundJoin);
            stroker.setCapStyle(Qt::RoundCap);
            painter.fillPath(stroker.createStroke(text.glyphs), style.outlineColour);
            // The glyphs replace the outline under them, so a see-through text colour does
            // not show the outline through the letters.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        }
        painter.fillPath(text.glyphs, style.colour);
    }
    // The painter's scope has ended, so the drawing is finished before the canvas is converted.
    return imaging::LayerFromDrawing(canvas);
}

}  // namespace

Image RenderTextLayer(const TextOutline& text, const TextMarkStyle& style, Size size) {
    return DrawText(text, style, size, {double(size.width), double(size.height)}, QTransform());
}

Image RenderTurnedTextLayer(const TextOutline& text, const TextMarkStyle& style, const PlacedTurn& placed) {
    // Unturned, the mark fills the whole layer and no map is applied.
    if (!IsTurned(placed.angleTenths))
        return RenderTextLayer(text, style, placed.layer);
    return DrawText(text, style, placed.layer, placed.mark, ToQTransform(MarkToLayer(placed)));
}

}  // namespace bildsiegel::textmark
