#pragma once
// Private to the imaging library: turning pixels stored under an Exif orientation upright.

#include <QImage>
#include <QImageIOHandler>

namespace bildsiegel::imaging::detail {

// Qt's own auto-transform loses the colour space when it rotates (orientations 5 to 8),
// so the rotation is done here and the colour space put back. Mirror and flip come
// first, then the quarter turn clockwise, as in Exif.
void MakeUpright(QImage& image, QImageIOHandler::Transformations orientation);

}  // namespace bildsiegel::imaging::detail
