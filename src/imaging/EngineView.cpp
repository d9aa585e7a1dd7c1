/*
 * Bridges QImage and the engine's image type. It checks whether a QImage's format can be viewed,
 * lends a 32-bit QImage's pixel rows to the engine in place, and copies a drawn canvas into a
 * newly allocated layer after converting it to straight ARGB32.
 */
#include "imaging/EngineView.h"

#include <cstring>

namespace bildsiegel::imaging {

bool ViewableAsEngineImage(const QImage& image) {
    return !image.isNull() && (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32);
}

ImageView ViewOf(QImage& image) {
    Q_ASSERT(image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32);
    ImageView view;
    view.data = image.bits();  // detaches
    view.width = image.width();
    view.height = image.height();
    view.stride = image.bytesPerLine();
    view.hasAlpha = image.format() == QImage::Format_ARGB32;
    return view;
}

Image LayerFromDrawing(const QImage& canvas) {
    const QImage straight = canvas.convertToFormat(QImage::Format_ARGB32);
    Image layer = Image::allocate(canvas.width(), canvas.height(), true);
    if (layer.empty() || straight.isNull())
        return {};
    ImageView view = layer.view();
    for (int y = 0; y < view.height; ++y)
        std::memcpy(view.row(y), straight.constScanLine(y), std::size_t(view.width) * 4);
    return layer;
}

}  // namespace bildsiegel::imaging
