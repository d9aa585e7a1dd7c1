#include "imaging/ImageFormats.h"

#include "imaging/HeifCodec.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace bildsiegel::imaging {

namespace {

// The photographic formats worth offering, in the order the dialog lists them. GIF is
// not among them: Qt 6.4 reads it but cannot write it, and a photograph that can be
// read but not written would leave the user with nothing.
constexpr const char* kCandidateExtensions[] = {"jpg", "jpeg", "png", "tif", "tiff", "webp", "bmp", "heic", "heif", "avif"};

QStringList ComputeSupportedExtensions() {
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    QStringList extensions;
    for (const char* extension : kCandidateExtensions) {
        const QByteArray format = FormatForFileName(QStringLiteral("x.") + QLatin1String(extension));
        if (detail::IsHeifFormat(format) ? detail::HeifCanRead(format) && detail::HeifCanWrite(format)
                                         : readable.contains(format) && writable.contains(format))
            extensions << QLatin1String(extension);
    }
    return extensions;
}

}  // namespace

QByteArray FormatForFileName(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty())
        return {};
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpe") || suffix == QLatin1String("jfif"))
        return QByteArrayLiteral("jpeg");
    if (suffix == QLatin1String("tif"))
        return QByteArrayLiteral("tiff");
    if (suffix == QLatin1String("heic") || suffix == QLatin1String("hif"))
        return QByteArrayLiteral("heif");
    return suffix.toLatin1();
}

QStringList SupportedExtensions() {
    static const QStringList extensions = ComputeSupportedExtensions();
    return extensions;
}

bool IsSupportedImageName(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return !suffix.isEmpty() && SupportedExtensions().contains(suffix);
}

QString OpenImageDialogFilter() {
    QStringList patterns;
    for (const QString& extension : SupportedExtensions())
        patterns << QStringLiteral("*.") + extension;
    // Shown in the window's file dialog, so in its language.
    return QCoreApplication::translate("ImageFormats", "Bilddateien (%1);;Alle Dateien (*)")
        .arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace bildsiegel::imaging
