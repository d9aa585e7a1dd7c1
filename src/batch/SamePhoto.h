#pragma once
// One photograph under several paths: `find DIR -print0` lists a folder and its files, a
// link names a file a second time. Such a photograph is processed once, where it is first
// listed; a second time would only fail on the name the first one took, or copy it.

#include <QString>
#include <QStringList>

namespace bildsiegel {

// What makes two paths one photograph: its canonical path (links and "." or ".."
// resolved); for a path that does not exist, its cleaned absolute path.
QString SamePhotoKey(const QString& path);

// `photos` without a path whose photograph an earlier one already names, in their order.
QStringList WithoutRepeats(const QStringList& photos);

}  // namespace bildsiegel
