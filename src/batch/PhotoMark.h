#pragma once
// What is laid onto each photograph: a watermark image, an SVG drawing, or a text mark
// filled from the photograph's own metadata. A light handle for the batch run and the
// preview; the caches it points to outlive it.

#include "imaging/PhotoMetadata.h"
#include "imaging/Problem.h"
#include "imaging/Rights.h"
#include "svgmark/SvgMark.h"
#include "textmark/TextMark.h"
#include "textmark/TextMarkCache.h"
#include "textmark/TextTemplate.h"
#include "watermark/ComposeWatermark.h"
#include "watermark/MarkVariant.h"

#include <QString>

#include <memory>
#include <optional>

namespace bildsiegel {

class PhotoMark {
public:
    PhotoMark(WatermarkCache& image) : image_(&image) {}  // NOLINT: an image mark is the usual case
    PhotoMark(textmark::TextMarkCache& text, const textmark::ParsedTemplate& parsed) : text_(&text), parsed_(&parsed) {}
    explicit PhotoMark(svgmark::SvgMarkCache& svg) : svg_(&svg) {}

    struct Composed {
        std::shared_ptr<const PreparedWatermark> placed;  // null when nothing was blended
        // MetadataUnreadable, naming the photograph: its metadata could not be read and the
        // fields stayed empty. Not a failure; code None when all went well.
        imaging::Problem note;
        std::optional<MarkVariant> variant;  // the one laid, when the mark adapts
        std::shared_ptr<const PreparedWatermark> plate;  // the plate laid behind it, if any
    };

    // What a mark lays on one photograph: the chosen variant, placed, and the plate behind
    // it (null without one), each brought into the photograph's colours.
    struct Placed {
        std::shared_ptr<const PreparedWatermark> mark;  // null when there is nothing to draw
        std::shared_ptr<const PreparedWatermark> plate;
        std::optional<MarkVariant> variant;  // set when the mark adapts
    };

    // Makes the mark adapt: `darkImage` (an image mark), `darkText` (a text mark) or `darkSvg`
    // (an SVG mark) is its dark variant; an image mark's variants look as bright as
    // `lightLuminance` and `darkLuminance` (a text's or an SVG's are measured as drawn).
    // Whether it adapts and the plate come from the settings each call is given.
    void adaptWith(WatermarkCache* darkImage, textmark::TextMarkCache* darkText, double lightLuminance,
                   double darkLuminance, svgmark::SvgMarkCache* darkSvg = nullptr) {
        darkImage_ = darkImage;
        darkText_ = darkText;
        darkSvg_ = darkSvg;
        lightLuminance_ = lightLuminance;
        darkLuminance_ = darkLuminance;
    }

    // The mark placed for a photograph of size `photo` (upright): when it adapts, its
    // variant chosen by what lies under it in `pixels` (the flattened, upright photograph).
    Placed placeOn(const QString& photoPath, Size photo, const WatermarkSettings& settings,
                   const ColourConversion* colours, const ImageView& pixels, imaging::Problem* note = nullptr) const;

    // Both variants placed for a photograph, each with its plate, for a writer that measures
    // what lies under the light one itself (ChooseVariant with the two luminances). `dark`
    // is empty when the mark does not choose (a plate alone, or no dark variant).
    struct Looks {
        Placed light, dark;
        double lightLuminance = 1.0, darkLuminance = 0.0;
    };
    Looks looksOn(const QString& photoPath, Size photo, const WatermarkSettings& settings,
                  const ColourConversion* colours, imaging::Problem* note = nullptr) const;

    // The recipe for one photograph: flattens it and lays the mark on. Throws
    // std::bad_alloc when the mark's layer cannot be had.
    // `colours` (may be null) brings the mark (an image mark from its own profile, a text
    // or SVG mark from sRGB) into a tagged photograph's colour space.
    Composed compose(ImageView& photo, const QString& photoPath, const WatermarkSettings& settings,
                     const ColourConversion* colours = nullptr) const;
    // The mark's layer for a photograph of size `photo`, placed at its anchor but not laid
    // on (for a writer that blends only where the layer reaches); null when there is
    // nothing to draw. `note` as in Composed. Throws std::bad_alloc as compose does.
    std::shared_ptr<const PreparedWatermark> placedFor(const QString& photoPath, Size photo,
                                                       const WatermarkSettings& settings,
                                                       const ColourConversion* colours = nullptr,
                                                       imaging::Problem* note = nullptr) const;
    // The run's rights (templates, outliving the mark): a text mark's {Fotograf} and
    // {Copyright} take them where the photograph says nothing.
    void fallBackOnRights(const imaging::Rights* rights) { rights_ = rights; }
    // Whether a text mark's lines depend on the photograph's metadata.
    bool needsMetadata() const;
    // The photograph's metadata, read once by the caller for everything that needs it
    // (outliving the mark's use); without it, linesFor reads it itself.
    void useMetadata(const imaging::PhotoMetadataRead* read) { read_ = read; }

    // The image mark's own ICC profile (empty: none, or a text or SVG mark).
    const std::string& colourProfile() const;

    // The lines a text mark draws on this photograph (empty for an image mark), with the
    // note when its metadata could not be read.
    QStringList linesFor(const QString& photoPath, imaging::Problem* note = nullptr) const;

private:
    // The variants as watermarks for one photograph (a text or SVG drawn for it, kept alive
    // by `owned`); `dark` null when the mark does not choose.
    struct Variants {
        WatermarkCache* light = nullptr;
        WatermarkCache* dark = nullptr;
        std::shared_ptr<WatermarkCache> owned[2];
        double lightLuminance = 1.0, darkLuminance = 0.0;
    };
    Variants variantsFor(const QString& photoPath, Size photo, const WatermarkSettings& settings,
                         imaging::Problem* note) const;

    WatermarkCache* image_ = nullptr;
    svgmark::SvgMarkCache* svg_ = nullptr;
    textmark::TextMarkCache* text_ = nullptr;
    const textmark::ParsedTemplate* parsed_ = nullptr;
    const imaging::Rights* rights_ = nullptr;
    const imaging::PhotoMetadataRead* read_ = nullptr;
    WatermarkCache* darkImage_ = nullptr;
    textmark::TextMarkCache* darkText_ = nullptr;
    svgmark::SvgMarkCache* darkSvg_ = nullptr;
    double lightLuminance_ = 1.0, darkLuminance_ = 0.0;
};

// The mark of a batch run or of the preview, loaded once: a text mark's template parsed,
// with the cache its layers are kept in, or the watermark file read with its colour
// profile, or an SVG file checked and its layers' cache. Holds what a PhotoMark points to.
struct LoadedMark {
    std::shared_ptr<WatermarkCache> image;
    std::shared_ptr<textmark::TextMarkCache> text;  // instead of `image` for a text mark
    std::shared_ptr<svgmark::SvgMarkCache> svg;     // instead of `image` for an SVG file
    textmark::ParsedTemplate parsed;
    QString error;  // German: why there is no mark; empty when one was loaded
    imaging::Problem problem;  // the same as data, where it has a code (None: only `error`)
    // The dark variant when the mark adapts (LoadDarkVariant): an image's, a text's style, or
    // an SVG's layers (its dark file's, or its own turned over), each kept per photograph size.
    std::shared_ptr<WatermarkCache> darkImage = {};
    std::shared_ptr<textmark::TextMarkCache> darkText = {};
    std::shared_ptr<svgmark::SvgMarkCache> darkSvg = {};
    double lightLuminance = 1.0, darkLuminance = 0.0;

    bool loaded() const { return image || text || svg; }
    PhotoMark photoMark() const {
        PhotoMark mark = text ? PhotoMark(*text, parsed) : svg ? PhotoMark(*svg) : PhotoMark(*image);
        mark.adaptWith(darkImage.get(), darkText.get(), lightLuminance, darkLuminance, darkSvg.get());
        return mark;
    }
};

// `textMark` when set, else the SVG drawing or picture in `watermarkFile`. `keepText` is used again when
// its style is the text mark's (the preview keeps its layers between requests).
LoadedMark LoadMark(const std::optional<textmark::TextMark>& textMark, const QString& watermarkFile,
                    std::shared_ptr<textmark::TextMarkCache> keepText = nullptr);

// Gives a loaded mark its dark variant, when `settings` make it adapt: a text its colour and
// outline colour swapped; a picture the one in `darkFile`, or else itself with its
// lightness turned over (DarkVariant.h); an SVG the SVG in `darkFile`, or else its drawing
// turned over. False, with `mark.error` and `mark.problem` set, when the dark file cannot be
// read, or is a picture given for an SVG.
bool LoadDarkVariant(LoadedMark& mark, const WatermarkSettings& settings, const QString& darkFile);

// A text style's dark counterpart: its colour and outline colour swapped.
textmark::TextMarkStyle DarkTextStyle(textmark::TextMarkStyle style);

}  // namespace bildsiegel
