#pragma once
// Watermarking a JPEG photograph without re-encoding it: the DCT coefficients of every
// MCU that no mark nor its shadow touches are copied unchanged, so those parts stay bit
// for bit what the camera wrote. Only the touched MCUs are decoded, composed by the
// engine's rules (every mark, in order) and encoded again with the photograph's own tables.
// A photograph in one sequential scan (what cameras write) goes through an MCU row at a
// time, so a worker never holds its coefficients whole.

#include "imaging/ImageWriter.h"
#include "watermark/MarkVariant.h"
#include "watermark/WatermarkCache.h"
#include "watermark/WatermarkSettings.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bildsiegel::imaging {

struct BlockKeepingResult {
    // false: this path does not apply to the photograph (12-bit, arithmetic coding,
    // damaged data, not a JPEG ...) and nothing was written; the caller takes the full
    // decode and encode, which also gives such files their message.
    bool applied = false;
    WriteReport report;
    // Written with `options.display`: the written photograph for display, upright, reduced
    // to an eighth of its size (made from the coefficients' averages, without decoding it).
    QImage display;
    // Per mark of the call, in its order: the variant laid when the mark chose one.
    std::vector<std::optional<MarkVariant>> variants;
};

// The mark's layer placed on a photograph of the given upright size, brought into the
// photograph's colour numbers by `colours` (null: as they are); null when there is
// nothing to lay on. Called before the photograph's coefficients are read: once, or for a
// CMYK photograph twice (its C,M,Y and its K; see CmykPart).
using PlacedMarkFor = std::function<std::shared_ptr<const PreparedWatermark>(Size upright, const ColourConversion* colours)>;

// A mark as laid in one of its variants: its layer, and the plate behind it (null: none),
// which goes on first and at full visibility.
struct MarkLook {
    std::shared_ptr<const PreparedWatermark> mark;
    std::shared_ptr<const PreparedWatermark> plate;
};

// Both variants of a mark that adapts, placed for one photograph, and how bright each is
// by itself (see ChooseVariant). Without a dark mark the light look is laid unchosen (a
// plate alone).
struct MarkLooks {
    MarkLook light;
    MarkLook dark;
    double lightLuminance = 1.0, darkLuminance = 0.0;
};

// The looks for an upright size and a colour conversion, called as PlacedMarkFor is.
using PlacedLooksFor = std::function<MarkLooks(Size upright, const ColourConversion* colours)>;

// One of the marks laid on a photograph.
struct MarkForBlocks {
    PlacedMarkFor placed;  // the layer for an upright size and a colour conversion
    std::string icc;       // the mark's own ICC profile (empty: sRGB)
    int visibility = 150;  // the mark's; a plate goes on at full visibility
    // Instead of `placed`, for a mark that adapts: the variant that stands out more against
    // what lies under its light look, measured from the MCUs the writer reads anyway.
    PlacedLooksFor looks = {};
};

// Applies when `sourcePath` is a JPEG, `targetPath` names a JPEG and the photograph keeps
// its size (its longer side is within `maxLongestSide`, or that is 0). The marks are laid
// in their order, the later on top, each brought from its own profile into the
// photograph's (see MarkColours.h). The MCUs any of them touches are decoded and encoded
// once, however many marks reach them; a mark whose layer is null is left out (with none,
// the photograph is written with every block kept). A CMYK or YCCK photograph stays so; a
// grey one becomes YCbCr when a mark has colour (either look of one that adapts), with
// neutral chroma outside the marks, its grey blocks kept. A mark that adapts is measured
// in the upright frame (a CMYK photograph in sRGB through its profile) from the MCUs under
// its light look; the MCUs only the look not chosen would touch stay as they were. The
// Exif orientation stays as in the source; the marks (every tiled copy) are placed in the
// stored frame so that a viewer honouring the tag shows them at their anchors. Metadata as
// WriteEncodedJpegNoOverwrite carries it (`options.jpegQuality` is not looked at: a fixed
// quality is the full path's). Which path a file took goes to the debug log (category
// "bildsiegel.jpeg"). Throws std::bad_alloc like the engine, and whatever a mark's
// `placed` or `looks` throws, before anything is written.
BlockKeepingResult WriteJpegKeepingBlocks(const QString& sourcePath, const QString& targetPath,
                                          std::span<const MarkForBlocks> marks, int maxLongestSide = 0,
                                          const WriteOptions& options = {});

// The same for one mark.
BlockKeepingResult WriteJpegKeepingBlocks(const QString& sourcePath, const QString& targetPath,
                                          const PlacedMarkFor& placedMark, const std::string& markIcc,
                                          int visibility, int maxLongestSide = 0, const WriteOptions& options = {});

// One watermark image laid with `settings` (which are copied), its layer null while the
// image is empty. `watermark` must outlive the call it is given to.
MarkForBlocks MarkOfWatermark(WatermarkCache& watermark, const WatermarkSettings& settings);

// The same for one watermark image, brought into a tagged photograph's colour space as the
// full path does it.
BlockKeepingResult WriteJpegKeepingBlocks(const QString& sourcePath, const QString& targetPath,
                                          WatermarkCache& watermark, const WatermarkSettings& settings,
                                          int maxLongestSide = 0, const WriteOptions& options = {});

}  // namespace bildsiegel::imaging
