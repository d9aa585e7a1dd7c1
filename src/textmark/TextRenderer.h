#pragma once
// Draws the lines of a text mark into a layer for the engine. The text is laid out once
// as outlines (shaping and fallback fonts by Qt), then filled at the final pixel size of
// each photograph: never a small bitmap enlarged.

#include "textmark/TextMark.h"
#include "watermark/Image.h"
#include "watermark/Placement.h"
#include "watermark/WatermarkSettings.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <QStringList>

namespace bildsiegel::textmark {

// The text as outlines at a fixed design size; `ink` is the tight box of everything
// that gets colour (glyphs and outline).
struct TextOutline {
    QPainterPath glyphs;
    double outlineWidth = 0.0;  // in design units, outside the glyphs
    QRectF ink;
    bool empty() const { return ink.isEmpty(); }
};

// Whether the family and style are installed; otherwise a German message naming them.
QString FontProblem(const QString& family, const QString& styleName);

TextOutline LayOutText(const QStringList& lines, const TextMarkStyle& style);

// The layer's pixel size on `photo`: the engine's PlacedSize of the ink's extent at the
// style's font size, so with fitting on the ink is fitted into the size box, otherwise it
// keeps the font size and is reduced only when it does not fit the inner area. The ink
// then touches the layer's edges on all four sides.
Size TextLayerSize(const TextOutline& text, Size photo, const WatermarkSettings& settings, int fontPixelSize);

// The same placement with the settings' angle: the layer is the turned ink's bounding box
// (TextLayerSize), the ink's own size in it is `mark`.
PlacedTurn TextPlacement(const TextOutline& text, Size photo, const WatermarkSettings& settings, int fontPixelSize);

// The text filled (and outlined) into a layer of exactly `size`: straight BGRA with alpha.
// Empty for empty text or a size that cannot be allocated.
Image RenderTextLayer(const TextOutline& text, const TextMarkStyle& style, Size size);

// The text drawn turned into its layer (TextPlacement): the outlines themselves are turned,
// so the letters stay as sharp as upright ones. Unturned, the same pixels as above.
Image RenderTurnedTextLayer(const TextOutline& text, const TextMarkStyle& style, const PlacedTurn& placed);

// The engine's drawing map as Qt's.
QTransform ToQTransform(const Affine& map);

}  // namespace bildsiegel::textmark
