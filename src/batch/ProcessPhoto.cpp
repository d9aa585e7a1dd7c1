#include "batch/ProcessPhoto.h"

#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"
#include "imaging/MarkColours.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <new>

namespace bildsiegel {

QString StatusText(FileStatus status, const QString& message) {
    switch (status) {
    case FileStatus::Written:
        return QStringLiteral("ok");
    case FileStatus::Skipped:
        return QStringLiteral("übersprungen, Datei vorhanden");
    case FileStatus::Failed:
        break;
    }
    QString reason = message.simplified();  // one line in a list row or a script's output
    if (reason.isEmpty())
        reason = QStringLiteral("unbekannter Grund");
    return QStringLiteral("Fehler: ") + reason;
}

QString CancelledMessage() { return QStringLiteral("Verarbeitung abgebrochen"); }

namespace {

// The imaging layer names the file in its messages; this keeps that true for any reason.
QString NamingFile(const QString& message, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (!message.isEmpty() && message.contains(name))
        return message;
    const QString reason = message.isEmpty() ? QStringLiteral("unbekannter Grund") : message;
    return QStringLiteral("„%1“: %2").arg(QDir::toNativeSeparators(path), reason);
}

PhotoOutcome Failure(const QString& message, const QString& path) {
    PhotoOutcome outcome;
    outcome.status = FileStatus::Failed;
    outcome.message = NamingFile(message, path);
    return outcome;
}

PhotoOutcome ProcessPhotoUnguarded(const QString& photoPath, const QString& outputFolder, WatermarkCache& watermark,
                                   const WatermarkSettings& settings) {
    const QString target = imaging::OutputPathFor(outputFolder, photoPath);
    if (imaging::NameTaken(target))
        return {FileStatus::Skipped, {}, {}};

    imaging::LoadedImage loaded = imaging::ReadImage(photoPath);
    if (!loaded.result)
        return Failure(loaded.result.message, photoPath);
    // Never compose onto an image that did not decode: that would be written as "ok".
    if (!imaging::ViewableAsEngineImage(loaded.image))
        return Failure(QStringLiteral("Das Bild kann nicht dekodiert werden."), photoPath);

    QImage image = std::move(loaded.image);
    {
        // A tagged photograph gets the mark in its own colour space; its numbers are blended as they are.
        const auto colours = imaging::MarkConversionFor(image.colorSpace(), watermark.colourProfile());
        ImageView view = imaging::ViewOf(image);
        ComposeWatermark(view, watermark, settings, kDefaultBackground, colours.get());
    }
    // The composite is opaque: write it without an alpha channel (no copy).
    if (image.format() == QImage::Format_ARGB32)
        image.reinterpretAsFormat(QImage::Format_RGB32);

    const imaging::WriteReport report = imaging::WriteImageNoOverwrite(image, target, photoPath);
    switch (report.outcome) {
    case imaging::WriteOutcome::Written:
        return {FileStatus::Written, report.metadataWarning, std::move(image)};
    case imaging::WriteOutcome::AlreadyExists:
        return {FileStatus::Skipped, {}, {}};
    case imaging::WriteOutcome::Failed:
        break;
    }
    return Failure(report.result.message, target);
}

}  // namespace

PhotoOutcome ProcessPhoto(const QString& photoPath, const QString& outputFolder, WatermarkCache& watermark,
                          const WatermarkSettings& settings) {
    // This runs on a pool thread, where an escaping exception would end the program. The
    // engine throws std::bad_alloc when a photograph's working copies do not fit in memory;
    // nothing has been written then, so the photograph simply fails.
    try {
        return ProcessPhotoUnguarded(photoPath, outputFolder, watermark, settings);
    } catch (const std::bad_alloc&) {
        return Failure(QStringLiteral("Für das Bild „%1“ reicht der Arbeitsspeicher nicht.")
                           .arg(QDir::toNativeSeparators(photoPath)),
                       photoPath);
    } catch (const std::exception& e) {
        return Failure(QStringLiteral("Interner Fehler: %1").arg(QString::fromLocal8Bit(e.what())), photoPath);
    }
}

}  // namespace bildsiegel
