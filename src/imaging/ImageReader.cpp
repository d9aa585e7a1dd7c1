// Placeholder until the imaging work lands.
#include "imaging/ImageReader.h"
#include <QImageReader>
namespace bildsiegel::imaging {
LoadedImage ReadImage(const QString& path) {
    QImageReader r(path); r.setAutoTransform(true); QImage i = r.read();
    LoadedImage l; if (i.isNull()) { l.result = Result::failure(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(path)); return l; }
    l.image = i.convertToFormat(i.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32); return l;
}
LoadedImage ReadThumbnail(const QString& path, QSize bounds) {
    LoadedImage l = ReadImage(path); if (l.result) l.image = l.image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation); return l;
}
}
