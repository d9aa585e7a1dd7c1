/*
 * Chooses what a photograph is marked with: an image watermark when one is set, otherwise the text
 * mark, whose template is filled from the photograph's metadata. A metadata read that fails still
 * fills what it could and reports its message through the note.
 */
#include "textmark/PhotoMark.h"

#include <QFileInfo>

namespace bildsiegel {

QStringList PhotoMark::linesFor(const QString& photoPath, QString* note) const {
    if (!text_ || !parsed_ || !parsed_->ok())
        return {};
    imaging::PhotoMetadata metadata;
    // Only fields other than the file name need the photograph opened; otherwise the name alone
    // fills {Dateiname}.
    if (parsed_->needsMetadata()) {
        imaging::PhotoMetadataRead read = imaging::ReadPhotoMetadata(photoPath);
        if (!read.result && note)
            *note = read.result.message;
        metadata = std::move(read.metadata);
    } else {
        metadata.fileName = QFileInfo(photoPath).fileName();
    }
    return textmark::FillTemplate(*parsed_, metadata);
}

PhotoMark::Composed PhotoMark::compose(ImageView& photo, const QString& photoPath,
                                       const WatermarkSettings& settings) const {
    Composed composed;
    if (image_) {
        composed.placed = ComposeWatermark(photo, *image_, settings);
        return composed;
    }
    if (!text_) {
        composed.placed = textmark::ComposeTextMark(photo, *text_, {}, settings);
        return composed;
    }
    const QStringList lines = linesFor(photoPath, &composed.note);
    composed.placed = textmark::ComposeTextMark(photo, *text_, lines, settings);
    return composed;
}

}  // namespace bildsiegel
