#include "imaging/EngineView.h"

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

}  // namespace bildsiegel::imaging
