// Placeholder until the imaging work lands.
#include "imaging/ImageWriter.h"
#include <QDir>
#include <QFileInfo>
namespace bildsiegel::imaging {
QString OutputPathFor(const QString& folder, const QString& photo) { return QDir(folder).filePath(QFileInfo(photo).fileName()); }
WriteReport WriteImageNoOverwrite(const QImage& image, const QString& target, const QString&) {
    if (QFileInfo::exists(target)) return {WriteOutcome::AlreadyExists, {}};
    if (!image.save(target)) return {WriteOutcome::Failed, Result::failure(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(target))};
    return {WriteOutcome::Written, {}};
}
}
