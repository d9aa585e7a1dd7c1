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

QImage ToQImage(const Image& image) {
    QImage out(image.width(), image.height(), image.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const ImageView src = image.view();
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.scanLine(y), src.row(y), static_cast<size_t>(image.width()) * 4);
    return out;
}

}  // namespace bildsiegel::imaging
