/*
 * Reduces a list of photo paths to one path per photograph. Each path is keyed by its canonical
 * path, or by its cleaned absolute path when it has none, and only the first path of each key is
 * kept.
 */
#include "batch/SamePhoto.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace bildsiegel {

QString SamePhotoKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QStringList WithoutRepeats(const QStringList& photos) {
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& photo : photos)
        if (const QString key = SamePhotoKey(photo); !seen.contains(key)) {
            seen.insert(key);
            distinct << photo;
        }
    return distinct;
}

}  // namespace bildsiegel
