/*
 * Turns one loaded mark (a picture, an SVG drawing or a text template) into what is laid on each
 * photograph, and loads such marks. LoadMark fills a LoadedMark with a parsed text, an SVG, a
 * picture or an error; LoadDarkVariant then adds the dark variant when the settings adapt. The
 * PhotoMark methods form one path: linesFor fills the text from the photograph's tags, variantsFor
 * draws or takes each variant, and placeOn or looksOn prepares them with a plate behind. When both
 * variants exist, placeOn lets the pixels under the mark choose between them. compose blends the
 * result onto the photograph, and it takes the direct compose routines whenever nothing adapts.
 */
#include "batch/PhotoMark.h"

#include "imaging/EngineView.h"
#include "imaging/WatermarkFile.h"
#include "language/ProblemText.h"

#include "textmark/RightsTemplate.h"
#include "watermark/BackingPlate.h"
#include "watermark/DarkVariant.h"

#include <QFileInfo>

namespace bildsiegel {

bool PhotoMark::needsMetadata() const {
    // Tags are read only for a text mark whose template parsed, and only when the template or the
    // rights use them; otherwise linesFor needs just the file name.
    return text_ && parsed_ && parsed_->ok() &&
           (parsed_->needsMetadata() || (rights_ && textmark::RightsNeedMetadata(*rights_)));
}

QStringList PhotoMark::linesFor(const QString& photoPath, imaging::Problem* note) const {
    if (!text_ || !parsed_ || !parsed_->ok())
        return {};
    imaging::PhotoMetadata metadata;
    if (needsMetadata()) {
        // A stored read_, when present, is used in place of reading photoPath.
        const imaging::PhotoMetadataRead read = read_ ? *read_ : imaging::ReadPhotoMetadata(photoPath);
        // A failed read does not stop the mark: the note records the problem, and the text is
        // filled from whatever metadata the read returned.
        if (!read.result && note)
            *note = read.result.problem;
        metadata = read.metadata;
    } else {
        // With no tags needed, only the file name is set, so a template that uses just the name
        // never opens the photograph.
        metadata.fileName = QFileInfo(photoPath).fileName();
    }
    if (rights_)
        textmark::FallBackOnRights(metadata, *rights_);
    return textmark::FillTemplate(*parsed_, metadata);
}

const std::string& PhotoMark::colourProfile() const {
    // A static empty string lets a mark that is not a picture return a reference that outlives the
    // call.
    static const std::string none;
    return image_ ? image_->colourProfile() : none;
}

std::shared_ptr<const PreparedWatermark> PhotoMark::placedFor(const QString& photoPath, Size photo,
                                                              const WatermarkSettings& settings,
                                                              const ColourConversion* colours,
                                                              imaging::Problem* note) const {
    // An empty picture gives null rather than an empty prepared mark, so callers only need to test
    // for null.
    if (image_)
        return image_->watermark().empty() ? nullptr : image_->prepared(photo, settings, colours);
    if (svg_) {
        // An SVG or a text is drawn for this photograph's size and may yield no cache, in which
        // case null is returned.
        const std::shared_ptr<WatermarkCache> mark = svg_->markFor(photo, settings);
        return mark ? mark->prepared(photo, settings, colours) : nullptr;
    }
    if (!text_)
        return nullptr;
    const std::shared_ptr<WatermarkCache> mark = text_->markFor(linesFor(photoPath, note), photo, settings);
    return mark ? mark->prepared(photo, settings, colours) : nullptr;
}

PhotoMark::Variants PhotoMark::variantsFor(const QString& photoPath, Size photo, const WatermarkSettings& settings,
                                           imaging::Problem* note) const {
    Variants variants;
    // Each variant as a watermark for this photograph: a text or SVG is drawn per photograph.
    variants.light = image_;
    variants.dark = darkImage_;
    if (text_) {
        const QStringList lines = linesFor(photoPath, note);
        variants.owned[0] = text_->markFor(lines, photo, settings);
        variants.light = variants.owned[0].get();
        variants.dark = nullptr;
        // The dark text is drawn only for LightDark adaptation, from the same lines, so both
        // variants say the same thing.
        if (darkText_ && settings.adapt == MarkAdaptation::LightDark) {
            variants.owned[1] = darkText_->markFor(lines, photo, settings);
            variants.dark = variants.owned[1].get();
        }
    }
    if (svg_) {
        // Both variants of an SVG are drawn (the dark one derived) once per photograph size
        // and kept, and measured as drawn like a text's.
        variants.owned[0] = svg_->markFor(photo, settings);
        variants.light = variants.owned[0].get();
        variants.dark = nullptr;
        // A dark SVG is drawn only for LightDark adaptation, and only when the light one drew.
        if (darkSvg_ && variants.light && settings.adapt == MarkAdaptation::LightDark) {
            variants.owned[1] = darkSvg_->markFor(photo, settings);
            variants.dark = variants.owned[1].get();
        }
    }
    // An empty or missing light variant switches the whole mark off, even when a dark one drew.
    if (!variants.light || variants.light->watermark().empty()) {
        variants.light = variants.dark = nullptr;
        return variants;
    }
    // Without a usable dark variant, the light one is placed on every photograph and nothing is
    // measured.
    if (settings.adapt != MarkAdaptation::LightDark || !variants.dark || variants.dark->watermark().empty()) {
        variants.dark = nullptr;
        return variants;
    }
    // Drawn marks are measured on each call, because their pixels change with size and text; a
    // picture uses its stored luminances.
    const bool drawn = text_ || svg_;
    variants.lightLuminance = drawn ? MeasureMark(variants.light->watermark().view()).luminance() : lightLuminance_;
    variants.darkLuminance = drawn ? MeasureMark(variants.dark->watermark().view()).luminance() : darkLuminance_;
    return variants;
}

namespace {

// The plate behind a placed variant, or null.
std::shared_ptr<const PreparedWatermark> PlateBehind(const PreparedWatermark& mark, const WatermarkSettings& settings,
                                                     MarkVariant variant, const ColourConversion* colours) {
    // Settings without a plate style give no plate; a plate that prepares to an empty layer is
    // dropped as well.
    const std::optional<PlateStyle> plate = PlateStyleOf(settings);
    if (!plate)
        return nullptr;
    auto layer = std::make_shared<const PreparedWatermark>(PreparePlate(mark, *plate, variant, colours));
    return layer->layer.empty() ? nullptr : layer;
}

}  // namespace

PhotoMark::Placed PhotoMark::placeOn(const QString& photoPath, Size photo, const WatermarkSettings& settings,
                                     const ColourConversion* colours, const ImageView& pixels, imaging::Problem* note) const {
    Placed placed;
    const Variants variants = variantsFor(photoPath, photo, settings, note);
    if (!variants.light)
        return placed;
    // MeasureFootprint needs a placed mark, so the light variant is prepared first and then
    // replaced when Dark is chosen.
    placed.mark = variants.light->prepared(photo, settings, colours);
    MarkVariant variant = MarkVariant::Light;
    if (variants.dark) {
        const LinearSums under = MeasureFootprint(pixels, *placed.mark);
        variant = ChooseVariant(under, variants.lightLuminance, variants.darkLuminance);
        // placed.variant is set only when there was a choice; without a dark variant it keeps its
        // default.
        placed.variant = variant;
        if (variant == MarkVariant::Dark)
            placed.mark = variants.dark->prepared(photo, settings, colours);
    }
    // The plate is built from the mark actually placed, in its chosen variant.
    placed.plate = PlateBehind(*placed.mark, settings, variant, colours);
    return placed;
}

PhotoMark::Looks PhotoMark::looksOn(const QString& photoPath, Size photo, const WatermarkSettings& settings,
                                    const ColourConversion* colours, imaging::Problem* note) const {
    Looks looks;
    const Variants variants = variantsFor(photoPath, photo, settings, note);
    if (!variants.light)
        return looks;
    // Both variants are prepared without looking at pixels; the variant fields and luminances are
    // set only when a dark variant exists.
    looks.light.mark = variants.light->prepared(photo, settings, colours);
    looks.light.plate = PlateBehind(*looks.light.mark, settings, MarkVariant::Light, colours);
    if (!variants.dark)
        return looks;
    looks.light.variant = MarkVariant::Light;
    looks.dark.variant = MarkVariant::Dark;
    looks.dark.mark = variants.dark->prepared(photo, settings, colours);
    looks.dark.plate = PlateBehind(*looks.dark.mark, settings, MarkVariant::Dark, colours);
    looks.lightLuminance = variants.lightLuminance;
    looks.darkLuminance = variants.darkLuminance;
    return looks;
}

PhotoMark::Composed PhotoMark::compose(ImageView& photo, const QString& photoPath, const WatermarkSettings& settings,
                                       const ColourConversion* colours) const {
    Composed composed;
    // A plate alone sends the mark down the adapting path, the only path here that blends a plate.
    const bool adapts = settings.adapt != MarkAdaptation::Off || settings.plate;
    if (image_ && !adapts) {
        composed.placed = ComposeWatermark(photo, *image_, settings, kDefaultBackground, colours);
        return composed;
    }
    if (svg_ && !adapts) {
        composed.placed = svgmark::ComposeSvgMark(photo, *svg_, settings, kDefaultBackground, colours);
        return composed;
    }
    // With nothing loaded, the photograph is left as it was and composed stays empty.
    if (!text_ && !image_ && !svg_)
        return composed;
    if (text_ && !adapts) {
        const QStringList lines = linesFor(photoPath, &composed.note);
        composed.placed = textmark::ComposeTextMark(photo, *text_, lines, settings, kDefaultBackground, colours);
        return composed;
    }
    if (photo.empty())
        return composed;
    // Transparency is flattened onto the default background first, so the choice of variant
    // measures the pixels the finished photograph will show.
    if (photo.hasAlpha)
        FlattenOverBackground(photo, kDefaultBackground);
    const Placed placed = placeOn(photoPath, photo.size(), settings, colours, photo, &composed.note);
    if (!placed.mark)
        return composed;
    // The plate goes down first at full strength, 255, and the mark goes over it at the chosen
    // visibility.
    if (placed.plate)
        BlendWatermark(photo, *placed.plate, 255);
    BlendWatermark(photo, *placed.mark, settings.visibility);
    composed.placed = placed.mark;
    composed.variant = placed.variant;
    composed.plate = placed.plate;
    return composed;
}

LoadedMark LoadMark(const std::optional<textmark::TextMark>& textMark, const QString& watermarkFile,
                    std::shared_ptr<textmark::TextMarkCache> keepText) {
    LoadedMark mark;
    if (textMark) {
        // A template that fails to parse ends loading with its error, and no cache is made.
        mark.parsed = textmark::ParseTemplate(textMark->templateText);
        if (!mark.parsed.ok()) {
            mark.error = mark.parsed.error;
            return mark;
        }
        // An existing cache is reused only when its style equals the new one, so what it holds is
        // kept; a changed style gets a fresh cache.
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
    // The profile read along with the pixels is stored on the cache, and colourProfile() returns
    // it later.
    mark.image->setColourProfile(std::move(profile));
    return mark;
}

textmark::TextMarkStyle DarkTextStyle(textmark::TextMarkStyle style) {
    // Swapping fill and outline makes the dark style: white text with a black outline becomes
    // black text with a white outline.
    std::swap(style.colour, style.outlineColour);
    return style;
}

namespace {

// An SVG mark's dark variant: the SVG in `darkFile`, drawn in the light one's box, or else
// the light drawing turned over; either drawn once per photograph size.
bool LoadDarkSvg(LoadedMark& mark, const QString& darkFile) {
    std::shared_ptr<const svgmark::SvgDrawing> drawing;
    if (!darkFile.isEmpty()) {
        // A dark file that fails the file check is passed to LoadWatermark only to get its message
        // and problem; the pixels are thrown away.
        if (!imaging::WatermarkFileProblem(darkFile).isEmpty()) {
            // Missing, a folder, a pipe: worded as for a picture's dark file.
            Image none;
            const imaging::Result loaded = imaging::LoadWatermark(darkFile, none);
            mark.error = loaded.message;
            mark.problem = loaded.problem;
            return false;
        }
        // A picture would be placed by its own pixels, not in the drawing's box, and would
        // not be drawn at each size as sharp as the light one.
        if (!svgmark::IsSvgFile(darkFile)) {
            mark.problem = {};
            mark.problem.code = imaging::ProblemCode::DarkVariantNotSvg;
            mark.problem.file = darkFile;
        } else {
            mark.problem = svgmark::SvgDrawing::load(darkFile, drawing);
        }
        if (!mark.problem.isNone()) {
            mark.error = ProblemText(mark.problem, Wording::German);
            return false;
        }
    }
    // With no darkFile, drawing stays null, and darkOf works from the light drawing alone.
    mark.darkSvg = svgmark::SvgMarkCache::darkOf(*mark.svg, std::move(drawing));
    return true;
}

}  // namespace

bool LoadDarkVariant(LoadedMark& mark, const WatermarkSettings& settings, const QString& darkFile) {
    // With adaptation Off, or nothing loaded, no dark variant is needed, and the call counts as a
    // success.
    if (settings.adapt == MarkAdaptation::Off || !mark.loaded())
        return true;
    if (mark.svg)
        return LoadDarkSvg(mark, darkFile);
    if (mark.text) {
        // A text's dark variant is the same text in the swapped style, kept in a cache of its own.
        mark.darkText = std::make_shared<textmark::TextMarkCache>(DarkTextStyle(mark.text->style()));
        return true;
    }
    Image dark;
    // The dark picture starts with the light one's profile; loading a dark file may replace it.
    std::string profile = mark.image->colourProfile();
    if (!darkFile.isEmpty()) {
        if (const imaging::Result loaded = imaging::LoadWatermark(darkFile, dark, &profile); !loaded) {
            mark.error = loaded.message;
            mark.problem = loaded.problem;
            return false;
        }
    } else {
        dark = DeriveDarkVariant(mark.image->watermark().view());
    }
    // Both luminances are measured once here, so variantsFor can compare a picture's variants
    // without measuring them again.
    mark.lightLuminance = MeasureMark(mark.image->watermark().view()).luminance();
    mark.darkLuminance = MeasureMark(dark.view()).luminance();
    mark.darkImage = std::make_shared<WatermarkCache>(std::move(dark));
    mark.darkImage->setColourProfile(std::move(profile));
    return true;
}

}  // namespace bildsiegel
