#pragma once
// Which files of a folder the thumbnail grid offers, and in which order.

#include <QString>
#include <QStringList>

namespace bildsiegel::selection {

// The file names (not paths) of the image files directly inside `folder` that the program
// reads and writes: no hidden files, no sub-folders, no videos or other files. Sorted as
// a file manager shows them (NaturalSort). Decodes nothing, so a folder of thousands of
// photographs lists at once. An unreadable or missing folder lists nothing.
QStringList ListImageFiles(const QString& folder);

// Natural, case-insensitive name order: "img2" before "img10", "a.jpg" next to "A.jpg".
// Names that compare equal keep a stable, byte-wise order.
void NaturalSort(QStringList& names);

}  // namespace bildsiegel::selection
