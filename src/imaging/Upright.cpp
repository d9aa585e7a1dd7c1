/*
 * Turns a decoded QImage upright for an Exif orientation, in place: mirror and flip in one step,
 * then a clockwise quarter turn. The colour space is noted first and set back if the transform
 * changed it.
 */
#include "imaging/Upright.h"

#include <QColorSpace>
#include <QTransform>

namespace bildsiegel::imaging::detail {

void MakeUpright(QImage& image, QImageIOHandler::Transformations orientation) {
    // No transformation, or a null image, leaves the image untouched.
    if (orientation == QImageIOHandler::TransformationNone || image.isNull())
        return;
    const QColorSpace colorSpace = image.colorSpace();
    const bool mirror = orientation & QImageIOHandler::TransformationMirror;
    const bool flip = orientation & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (orientation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    // Skipped when the transform produced a null image.
    if (!image.isNull() && image.colorSpace() != colorSpace)
        image.setColorSpace(colorSpace);
}

}  // namespace bildsiegel::imaging::detail
