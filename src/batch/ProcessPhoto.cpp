#include "batch/ProcessPhoto.h"

#include "imaging/EngineView.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"
#include "imaging/JpegKeepingBlocks.h"
#include "imaging/MarkColours.h"
#include "imaging/PhotoMetadata.h"
#include "language/ProblemText.h"
#include "textmark/RightsTemplate.h"
#include "watermark/LanczosResample.h"

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <ctime>

#include <exception>
#include <new>
#include <optional>
#include <vector>

namespace bildsiegel {

QString StatusText(FileStatus status, const QString& message, const QString& variants) {
    switch (status) {
    case FileStatus::Written:
        return variants.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok (%1)").arg(variants);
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

QString VariantWords(const std::vector<MarkVariant>& variants, bool english) {
    QStringList words;
    for (const MarkVariant variant : variants) {
        if (english)
            words << (variant == MarkVariant::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
        else
            words << (variant == MarkVariant::Dark ? QStringLiteral("dunkel") : QStringLiteral("hell"));
    }
    return words.join(QStringLiteral(", "));
}

namespace {

qint64 ThreadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The imaging layer names the file in its messages; this keeps that true for any reason.
QString NamingFile(const QString& message, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (!message.isEmpty() && message.contains(name))
        return message;
    const QString reason = message.isEmpty() ? QStringLiteral("unbekannter Grund") : message;
    return QStringLiteral("„%1“: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString JoinedNotes(const QString& first, const QString& second) {
    if (first.isEmpty() || second.isEmpty())
        return first.isEmpty() ? second : first;
    return first + QLatin1Char(' ') + second;
}

PhotoOutcome Failure(const QString& message, const QString& path) {
    PhotoOutcome outcome;
    outcome.status = FileStatus::Failed;
    outcome.message = NamingFile(message, path);
    outcome.facts.problem.code = imaging::ProblemCode::Other;
    outcome.facts.problem.detail = outcome.message;
    return outcome;
}

// A reason that has a code keeps it; its German words are the message.
PhotoOutcome Failure(const imaging::Result& result, const QString& path) {
    if (result.problem.code == imaging::ProblemCode::Other || result.problem.isNone())
        return Failure(result.message, path);
    PhotoOutcome outcome = Failure(result.message, path);
    outcome.facts.problem = result.problem;
    return outcome;
}

PhotoOutcome Failure(imaging::ProblemCode code, const QString& path) {
    return Failure(imaging::Result::failure(imaging::Problem{code, path}), path);
}

PhotoOutcome Skipped(const QString& target) {
    PhotoOutcome skipped{FileStatus::Skipped, {}, {}};
    skipped.facts.problem = {imaging::ProblemCode::NameTaken, target};
    return skipped;
}

PhotoOutcome FromReport(const imaging::WriteReport& report, QImage composed, const QString& target,
                        const imaging::Problem& note = {}) {
    switch (report.outcome) {
    case imaging::WriteOutcome::Written: {
        const QString noteText = note.isNone() ? QString() : ProblemText(note, Wording::German);
        PhotoOutcome written{FileStatus::Written, JoinedNotes(noteText, report.metadataWarning), std::move(composed)};
        written.writtenPath = report.writtenPath;
        written.facts.note = note;
        return written;
    }
    case imaging::WriteOutcome::AlreadyExists:
        return Skipped(target);
    case imaging::WriteOutcome::Failed:
        break;
    }
    PhotoOutcome failed = Failure(report.result, target);
    failed.writeFailed = true;
    return failed;
}

// The photograph with its longer side reduced to `maxLongestSide` by the engine's
// Lanczos-3, or `image` itself when it is small enough. The size follows from the
// photograph's own (`fullSize`, upright), which `image` may already be below. Throws
// std::bad_alloc.
QImage Reduced(QImage image, QSize fullSize, int maxLongestSide) {
    const QSize size = ReducedSize(fullSize.isValid() ? fullSize : image.size(), maxLongestSide);
    if (size == image.size())
        return image;
    const Image reduced = ResampleLanczos3(imaging::ViewOf(image), {size.width(), size.height()});
    QImage result(size, image.format());
    if (reduced.empty() || result.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(result.scanLine(y), reduced.view().row(y), size_t(size.width()) * 4);
    result.setColorSpace(image.colorSpace());
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    for (const QString& key : image.textKeys())
        result.setText(key, image.text(key));
    return result;
}

// A mark that draws nothing on a photograph (a text whose every field is missing there)
// would write the photograph unmarked and call it "ok".
struct NothingDrawn {};

// Whether a mark is laid as chosen per photograph, or with a plate behind it.
bool Adapts(const WatermarkSettings& settings) { return settings.adapt != MarkAdaptation::Off || settings.plate; }

// The write options for one photograph: its rights filled from its own data (`read`,
// when the rights need it).
imaging::WriteOptions WriteOptionsFor(const QString& photoPath, const OutputChoices& output,
                                      const imaging::PhotoMetadataRead* read) {
    imaging::WriteOptions options{output.metadata, output.onConflict, output.jpegQuality, output.rights};
    if (!output.rights.any())
        return options;
    imaging::PhotoMetadata metadata;
    if (read)
        metadata = read->metadata;
    else
        metadata.fileName = QFileInfo(photoPath).fileName();  // {Dateiname} needs no more
    options.rights = textmark::FilledRights(output.rights, metadata);
    return options;
}

PhotoOutcome ProcessPhotoUnguarded(const QString& photoPath, const QString& outputFolder,
                                   std::span<const MarkToLay> ownMarks, const OutputChoices& output, bool display) {
    const QString target = imaging::OutputPathFor(outputFolder, OutputFileName(photoPath, output));
    if (output.onConflict == imaging::NameConflict::Skip && imaging::NameTaken(target))
        return Skipped(target);
    std::vector<MarkToLay> marks(ownMarks.begin(), ownMarks.end());
    if (marks.empty())
        return Failure(imaging::ProblemCode::MarkDrawsNothing, photoPath);
    bool marksNeedMetadata = false;
    for (MarkToLay& laid : marks) {
        if (output.rights.any())
            laid.mark.fallBackOnRights(&output.rights);
        marksNeedMetadata = marksNeedMetadata || laid.mark.needsMetadata();
    }
    // The photograph's tags are read once, for every text mark (perhaps laid twice, as on
    // a CMYK photograph, or again on the full path) and the rights alike.
    const bool rightsNeedMetadata = output.rights.any() && textmark::RightsNeedMetadata(output.rights);
    std::optional<imaging::PhotoMetadataRead> read;
    if (rightsNeedMetadata || marksNeedMetadata) {
        read = imaging::ReadPhotoMetadata(photoPath);
        for (MarkToLay& laid : marks)
            laid.mark.useMetadata(&*read);
    }
    imaging::WriteOptions writeOptions = WriteOptionsFor(photoPath, output, rightsNeedMetadata ? &*read : nullptr);
    writeOptions.display = display;

    const bool anyAdapts = std::any_of(marks.begin(), marks.end(), [](const MarkToLay& laid) { return Adapts(laid.settings); });
    // JPEG to JPEG at the source's quality: only the blocks under the marks are encoded anew,
    // those that several marks reach once. A mark that adapts is chosen by the writer from
    // what it reads anyway.
    if (!output.jpegQuality) {
        imaging::Problem note;
        try {
            imaging::BlockKeepingResult kept;
            if (marks.size() == 1 && !anyAdapts) {
                const PhotoMark& mark = marks.front().mark;
                const WatermarkSettings& settings = marks.front().settings;
                const auto placed = [&](Size upright, const ColourConversion* colours) {
                    auto layer = mark.placedFor(photoPath, upright, settings, colours, &note);
                    if (!layer)
                        throw NothingDrawn{};  // the writer has written nothing yet
                    return layer;
                };
                kept = imaging::WriteJpegKeepingBlocks(photoPath, target, placed, mark.colourProfile(), settings.visibility,
                                                       output.maxLongestSide, writeOptions);
            } else {
                // The writer asks for the marks' layers in list order before it writes: the
                // last one learns whether any mark draws something.
                bool drawn = false;
                std::vector<imaging::MarkForBlocks> forBlocks;
                // The tags are read once: every text mark would bring the same note.
                const auto noted = [&note](const imaging::Problem& markNote) {
                    if (note.isNone())
                        note = markNote;
                };
                for (size_t i = 0; i < marks.size(); ++i) {
                    const MarkToLay& laid = marks[i];
                    const bool last = i + 1 == marks.size();
                    if (Adapts(laid.settings)) {
                        const auto looks = [&, last](Size upright, const ColourConversion* colours) {
                            imaging::Problem markNote;
                            const PhotoMark::Looks placed =
                                laid.mark.looksOn(photoPath, upright, laid.settings, colours, &markNote);
                            noted(markNote);
                            drawn = drawn || placed.light.mark;
                            if (last && !drawn)
                                throw NothingDrawn{};
                            return imaging::MarkLooks{{placed.light.mark, placed.light.plate},
                                                      {placed.dark.mark, placed.dark.plate},
                                                      placed.lightLuminance,
                                                      placed.darkLuminance};
                        };
                        forBlocks.push_back({nullptr, laid.mark.colourProfile(), laid.settings.visibility, looks});
                        continue;
                    }
                    const auto placed = [&, last](Size upright, const ColourConversion* colours) {
                        imaging::Problem markNote;
                        auto layer = laid.mark.placedFor(photoPath, upright, laid.settings, colours, &markNote);
                        noted(markNote);
                        drawn = drawn || layer;
                        if (last && !drawn)
                            throw NothingDrawn{};
                        return layer;
                    };
                    forBlocks.push_back({placed, laid.mark.colourProfile(), laid.settings.visibility});
                }
                kept = imaging::WriteJpegKeepingBlocks(photoPath, target, forBlocks, output.maxLongestSide, writeOptions);
            }
            if (kept.applied) {
                PhotoOutcome outcome = FromReport(kept.report, std::move(kept.display), target, note);
                outcome.facts.jpegRoute = JpegRoute::KeptBlocks;
                for (const std::optional<MarkVariant>& variant : kept.variants)
                    if (variant)
                        outcome.facts.variants.push_back(*variant);
                return outcome;
            }
        } catch (const NothingDrawn&) {
            return Failure(imaging::ProblemCode::MarkDrawsNothing, photoPath);
        }
    }

    imaging::LoadedImage loaded = imaging::ReadImage(photoPath, output.maxLongestSide);
    if (!loaded.result)
        return Failure(loaded.result, photoPath);
    // Never compose onto an image that did not decode: that would be written as "ok".
    if (!imaging::ViewableAsEngineImage(loaded.image))
        return Failure(imaging::ProblemCode::NotDecodable, photoPath);

    QImage image = Reduced(std::move(loaded.image), loaded.uprightSize, output.maxLongestSide);
    // PNG, WebP and BMP get only a profile Qt can read: a photograph in another (a
    // table-based one, say) is brought into sRGB rather than written untagged.
    const QByteArray format = imaging::FormatForFileName(target);
    if (!image.colorSpace().isValid() && !loaded.iccProfile.isEmpty() && format != "jpeg" && format != "tiff" &&
        format != "heif" && format != "avif" && imaging::ConvertIntoSrgb(image, loaded.iccProfile))
        loaded.iccProfile.clear();
    imaging::Problem note;
    std::vector<MarkVariant> variants;
    {
        ImageView view = imaging::ViewOf(image);
        bool drawn = false;
        for (const MarkToLay& laid : marks) {
            // A tagged photograph gets each mark in its own colour space; its numbers are blended as they are.
            const auto colours = imaging::MarkConversionFor(loaded.iccProfile, laid.mark.colourProfile());
            const PhotoMark::Composed composed = laid.mark.compose(view, photoPath, laid.settings, colours.get());
            drawn = drawn || composed.placed;
            if (composed.variant)
                variants.push_back(*composed.variant);
            // The tags are read once: every text mark would bring the same note.
            if (note.isNone())
                note = composed.note;
        }
        if (!drawn)
            return Failure(imaging::ProblemCode::MarkDrawsNothing, photoPath);
    }
    // The composite is opaque: write it without an alpha channel (no copy).
    if (image.format() == QImage::Format_ARGB32)
        image.reinterpretAsFormat(QImage::Format_RGB32);

    const imaging::WriteReport report = imaging::WriteImageNoOverwrite(
        image, target, photoPath, writeOptions);
    PhotoOutcome outcome = FromReport(report, display ? std::move(image) : QImage(), target, note);
    if (format == "jpeg")
        outcome.facts.jpegRoute = JpegRoute::Full;
    if (outcome.status == FileStatus::Written)
        outcome.facts.variants = std::move(variants);
    return outcome;
}

}  // namespace

PhotoOutcome ProcessPhoto(const QString& photoPath, const QString& outputFolder, const PhotoMark& mark,
                          const WatermarkSettings& settings, const OutputChoices& output, bool display) {
    const MarkToLay laid[] = {{mark, settings}};
    return ProcessPhoto(photoPath, outputFolder, laid, output, display);
}

PhotoOutcome ProcessPhoto(const QString& photoPath, const QString& outputFolder, std::span<const MarkToLay> marks,
                          const OutputChoices& output, bool display) {
    // This runs on a pool thread, where an escaping exception would end the program. The
    // engine throws std::bad_alloc when a photograph's working copies do not fit in memory;
    // nothing has been written then, so the photograph simply fails.
    const qint64 cpuBefore = ThreadCpuMilliseconds();
    PhotoOutcome outcome;
    try {
        outcome = ProcessPhotoUnguarded(photoPath, outputFolder, marks, output, display);
    } catch (const std::bad_alloc&) {
        outcome = Failure(imaging::ProblemCode::OutOfMemory, photoPath);
    } catch (const std::exception& e) {
        outcome = Failure(QStringLiteral("Interner Fehler: %1").arg(QString::fromLocal8Bit(e.what())), photoPath);
    }
    const QFileInfo source(photoPath);
    if (source.isFile())
        outcome.facts.bytesIn = source.size();
    if (outcome.status == FileStatus::Written) {
        const QFileInfo written(outcome.writtenPath);
        if (written.isFile())
            outcome.facts.bytesOut = written.size();
    } else {
        outcome.facts.jpegRoute = JpegRoute::None;
    }
    outcome.facts.cpuMilliseconds = ThreadCpuMilliseconds() - cpuBefore;
    return outcome;
}

}  // namespace bildsiegel
