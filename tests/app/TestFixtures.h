#pragma once
// Tiny folders of photographs, written in code.

#include <QString>
#include <QStringList>

namespace bildsiegel::test {

// Writes a small, valid image (format from the extension) of the given colour.
void WriteImage(const QString& path, int hue = 0);
// Writes bytes that no image reader accepts.
void WriteGarbage(const QString& path);
// Creates `folder` and fills it: image names get real images, the rest get junk bytes,
// names ending in "/" become sub-folders.
void MakeFolder(const QString& folder, const QStringList& entries);
// Points HOME and the config folder into `home` and gives it an empty Pictures folder, so a
// window test starts from a known, small folder and never reads or writes the user's settings.
// Call before the application object exists.
void UseAsHome(const QString& home);

}  // namespace bildsiegel::test
