#pragma once
// Which files the program offers: those it can both read and write.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bildsiegel::imaging {

// Lower-case extensions without the dot ("jpg", "jpeg", "png", ...). Computed once from
// the image plug-ins present at run time: an extension is offered only when its format
// can be read AND written (Qt reads GIF but cannot write it, so GIF is never offered).
QStringList SupportedExtensions();
// Whether the file name's extension (any case) is one the program reads and writes.
bool IsSupportedImageName(const QString& fileName);
// A file-dialog filter, e.g. "Bilddateien (*.jpg *.jpeg *.png ...)".
QString OpenImageDialogFilter();

// The image format ("jpeg", "png", "tiff", ..., "heif" for .heic/.heif, "avif") that a
// file name's extension names,
// case-insensitive; empty when there is no extension. Any other extension comes back as
// it is, so callers check it against the plug-ins present (see SupportedExtensions()).
QByteArray FormatForFileName(const QString& fileName);

}  // namespace bildsiegel::imaging
