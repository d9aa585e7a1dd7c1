#pragma once
// Whether an SVG file may be handed to Qt's renderer at all. Qt SVG reads the local files
// that an <image> or an xml-stylesheet names, and decodes a data: URI by its content
// (so an SVG inside one is drawn with the same liberties); the renderer has no switch for
// that. So the document is read once here, without expanding anything, and refused when
// it points outside itself (a link's target excepted: nothing reads it), declares
// entities, or is too large to draw in reasonable time.

#include "imaging/Problem.h"

#include <QByteArray>
#include <QString>

namespace bildsiegel::svgmark {

inline constexpr qint64 kMaxSvgBytes = qint64(16) << 20;
// Elements drawn, each <use> counting the elements it repeats.
inline constexpr qint64 kMaxSvgElements = 100000;
inline constexpr int kMaxSvgNesting = 256;

// Code None when `document` may be drawn; otherwise why not, naming `path`. Checks the
// document itself, not yet whether Qt can draw it.
imaging::Problem CheckSvgDocument(const QByteArray& document, const QString& path);

// The document as Qt 6.4 should see it: without the clip paths, masks, markers and
// patterns it does not know, whose shapes it would otherwise draw in place, in black.
// Their effect is lost (the clipped or masked shapes are drawn whole), which for the usual
// exported logo, clipped to its own artboard, changes nothing. A document without them
// comes back unchanged. `document` must have passed CheckSvgDocument.
QByteArray WithoutUnknownContainers(const QByteArray& document);

// Whether a reference (an href or the inside of a CSS url()) stays within the document:
// "#id", or a data: URI of a raster picture.
bool IsInsideReference(QStringView reference);

}  // namespace bildsiegel::svgmark
