#include "batch/PhotoMark.h"

#include "imaging/WatermarkFile.h"
#include "language/ProblemText.h"

#include "textmark/RightsTemplate.h"

#include <QFileInfo>

namespace bildsiegel {

bool PhotoMark::needsMetadata() const {
    return text_ && parsed_ && parsed_->ok() &&
           (parsed_->needsMetadata() || (rights_ && textmark::RightsNeedMetadata(*rights_)));
}

QStringList PhotoMark::linesFor(const QString& photoPath, imaging::Problem* note) const {
    if (!text_ || !parsed_ || !parsed_->ok())
        return {};
    imaging::PhotoMetadata metadata;
    if (needsMetadata()) {
        const imaging::PhotoMetadataRead read = read_ ? *read_ : imaging::ReadPhotoMetadata(photoPath);
        if (!read.result && note)
            *note = read.result.problem;
        metadata = read.metadata;
    } else {
        metadata.fileName = QFileInfo(photoPath).fileName();
    }
    if (rights_)
        textmark::FallBackOnRights(metadata, *rights_);
    return textmark::FillTemplate(*parsed_, metadata);
}

const std::string& PhotoMark::colourProfile() const {
    static const std::string none;
    return image_ ? image_->colourProfile() : none;
}

std::shared_ptr<const PreparedWatermark> PhotoMark::placedFor(const QString& photoPath, Size photo,
                                                              const WatermarkSettings& settings,
                                                              const ColourConversion* colours,
                                                              imaging::Problem* note) const {
    if (image_)
        return image_->watermark().empty() ? nullptr : image_->prepared(photo, settings, colours);
    if (svg_) {
        const std::shared_ptr<WatermarkCache> mark = svg_->markFor(photo, settings);
        return mark ? mark->prepared(photo, settings, colours) : nullptr;
    }
    if (!text_)
        return nullptr;
    const std::shared_ptr<WatermarkCache> mark = text_->markFor(linesFor(photoPath, note), photo, settings);
    return mark ? mark->prepared(photo, settings, colours) : nullptr;
}

PhotoMark::Composed PhotoMark::compose(ImageView& photo, const QString& photoPath, const WatermarkSettings& settings,
                                       const ColourConversion* colours) const {
    Composed composed;
    if (image_) {
        composed.placed = ComposeWatermark(photo, *image_, settings, kDefaultBackground, colours);
        return composed;
    }
    if (svg_) {
        composed.placed = svgmark::ComposeSvgMark(photo, *svg_, settings, kDefaultBackground, colours);
        return composed;
    }
    if (!text_)
        return composed;
    const QStringList lines = linesFor(photoPath, &composed.note);
    composed.placed = textmark::ComposeTextMark(photo, *text_, lines, settings, kDefaultBackground, colours);
    return composed;
}

LoadedMark LoadMark(const std::optional<textmark::TextMark>& textMark, const QString& watermarkFile,
                    std::shared_ptr<textmark::TextMarkCache> keepText) {
    LoadedMark mark;
    if (textMark) {
        mark.parsed = textmark::ParseTemplate(textMark->templateText);
        if (!mark.parsed.ok()) {
            mark.error = mark.parsed.error;
            return mark;
        }
        mark.text = keepText && keepText->style() == textMark->style
                        ? std::move(keepText)
                        : std::make_shared<textmark::TextMarkCache>(textMark->style);
        return mark;
    }
    // The file's own problems (missing, a folder, a pipe) are worded as for a picture.
    if (imaging::WatermarkFileProblem(watermarkFile).isEmpty() && svgmark::IsSvgFile(watermarkFile)) {
        std::shared_ptr<const svgmark::SvgDrawing> drawing;
        mark.problem = svgmark::SvgDrawing::load(watermarkFile, drawing);
        if (!mark.problem.isNone()) {
            mark.error = ProblemText(mark.problem, Wording::German);
            return mark;
        }
        mark.svg = std::make_shared<svgmark::SvgMarkCache>(std::move(drawing));
        return mark;
    }
    Image pixels;
    std::string profile;
    if (const imaging::Result loaded = imaging::LoadWatermark(watermarkFile, pixels, &profile); !loaded) {
        mark.error = loaded.message;
        mark.problem = loaded.problem;
        return mark;
    }
    mark.image = std::make_shared<WatermarkCache>(std::move(pixels));
    mark.image->setColourProfile(std::move(profile));
    return mark;
}

}  // namespace bildsiegel
