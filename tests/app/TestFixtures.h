#pragma once
// Tiny folders of photographs, written in code.

#include <QString>
#include <QStringList>

class QComboBox;

namespace bildsiegel::test {

// Writes a small, valid image (format from the extension) of the given colour.
void WriteImage(const QString& path, int hue = 0);
// Writes bytes that no image reader accepts.
void WriteGarbage(const QString& path);
// Creates `folder` and fills it: image names get real images, the rest get junk bytes,
// names ending in "/" become sub-folders.
void MakeFolder(const QString& folder, const QStringList& entries);
// A temporary folder made HOME (and the config folder's home) on the first call, with an
// empty Pictures folder, and kept for the whole test run: a window test starts from a
// known, small folder and never reads or writes the user's settings. Later calls return
// the same folder. First call before the application object exists.
QString TemporaryHome();
// The Pictures folder of TemporaryHome(): where a window starts.
QString PicturesFolder();
// Chooses the entry of `list` with this text as a user would (the activated signal too);
// fails the test when there is none.
void Choose(QComboBox* list, const QString& text);

}  // namespace bildsiegel::test
