#include "imaging/WatermarkFile.h"

#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/MarkColours.h"
#include "imaging/SystemErrors.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>

namespace bildsiegel::imaging {

QString WatermarkFileProblem(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return QStringLiteral("gibt es nicht");
        return QStringLiteral("kann nicht gelesen werden: %1").arg(detail::ReasonForErrno(error, detail::Access::Reading));
    }
    if (S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("ist ein Ordner, keine Bilddatei");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("ist eine benannte Pipe (FIFO), keine Bilddatei");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("ist ein Gerät, keine Bilddatei");
    return QStringLiteral("ist keine gewöhnliche Datei");
}

bool LoadWatermark(const QString& path, Image& watermark, QString& error, std::string* colourProfile) {
    if (const QString problem = WatermarkFileProblem(path); !problem.isEmpty()) {
        error = QStringLiteral("Das Bildsiegel „%1“ %2.").arg(QDir::toNativeSeparators(path), problem);
        return false;
    }
    LoadedImage loaded = ReadImage(path);
    if (!loaded.result || !ViewableAsEngineImage(loaded.image)) {
        const QString reason = loaded.result ? QStringLiteral("Das Bild kann nicht gelesen werden.") : loaded.result.message;
        error = QStringLiteral("Das Bildsiegel „%1“ kann nicht gelesen werden: %2")
                    .arg(QDir::toNativeSeparators(path), reason);
        return false;
    }
    if (colourProfile)
        *colourProfile = WatermarkProfileOf(loaded.image.colorSpace());
    watermark = Image::copyOf(ViewOf(loaded.image));
    if (watermark.empty()) {
        error = QStringLiteral("Das Bildsiegel „%1“ ist zu groß für den Arbeitsspeicher.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

}  // namespace bildsiegel::imaging
