// Placeholder until the imaging work lands.
#include "imaging/ImageFormats.h"
#include <QFileInfo>
namespace bildsiegel::imaging {
QStringList SupportedExtensions() { return {"jpg", "jpeg", "png", "bmp", "tif", "tiff", "webp"}; }
bool IsSupportedImageName(const QString& f) { return SupportedExtensions().contains(QFileInfo(f).suffix().toLower()); }
QString OpenImageDialogFilter() { return QStringLiteral("Bilddateien (*.jpg *.jpeg *.png *.bmp *.tif *.tiff *.webp)"); }
}
