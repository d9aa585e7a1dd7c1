#pragma once
// Viewing a QImage's pixels as the engine's image type, without a copy; and taking a
// drawn one over as a mark's layer.

#include "watermark/Image.h"

#include <QImage>

namespace bildsiegel::imaging {

// Whether `image` holds pixels in a format ViewOf takes. Anything decoded is checked
// before it is composed on: a null image would otherwise be written as a success.
bool ViewableAsEngineImage(const QImage& image);
// `image` must be Format_ARGB32 or Format_RGB32 (as ReadImage returns); it is detached
// so the view may write.
ImageView ViewOf(QImage& image);
// The engine's own copy of a canvas QPainter drew a mark on (premultiplied, as it draws
// fastest), in straight alpha as layers hold it; empty when the memory cannot be had.
Image LayerFromDrawing(const QImage& canvas);

}  // namespace bildsiegel::imaging
