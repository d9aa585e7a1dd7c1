#pragma once
// Viewing a QImage's pixels as the engine's image type, without a copy.

#include "watermark/Image.h"

#include <QImage>

namespace bildsiegel::imaging {

// Whether `image` holds pixels in a format ViewOf takes. Anything decoded is checked
// before it is composed on: a null image would otherwise be written as a success.
bool ViewableAsEngineImage(const QImage& image);
// `image` must be Format_ARGB32 or Format_RGB32 (as ReadImage returns); it is detached
// so the view may write.
ImageView ViewOf(QImage& image);

}  // namespace bildsiegel::imaging
