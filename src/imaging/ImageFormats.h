#pragma once
// Which files the program offers: those it can both read and write.

#include <QString>
#include <QStringList>

namespace bildsiegel::imaging {

// Lower-case extensions without the dot ("jpg", "jpeg", "png", ...).
QStringList SupportedExtensions();
// Whether the file name's extension (any case) is one the program reads and writes.
bool IsSupportedImageName(const QString& fileName);
// A file-dialog filter, e.g. "Bilddateien (*.jpg *.jpeg *.png ...)".
QString OpenImageDialogFilter();

}  // namespace bildsiegel::imaging
