/*
 * Builds watermark layers: the watermark resampled to its placed size, turned if asked, and given
 * a soft shadow if asked. Finished then records each row's covered span and whether the blend may
 * copy the layer. The shadowed paths feed AddSoftShadow through LayerRows sources that produce
 * rows on demand, from Lanczos rows or turned rows, so the resampled or turned picture is never
 * held whole beside the shadow's canvas. An empty image from an allocation becomes std::bad_alloc
 * through RequireAllocated. PlaceLayer turns a finished layer into a top-left position on the
 * photo.
 */
#include "watermark/WatermarkLayer.h"

#include "watermark/Anchor.h"
#include "watermark/Placement.h"
#include "watermark/LanczosResample.h"
#include "watermark/SoftShadow.h"
#include "watermark/Turn.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace bildsiegel {

namespace {

// Callers check for empty inputs first, so an empty result here can only mean a failed allocation.
Image RequireAllocated(Image image) {
    if (image.empty())
        throw std::bad_alloc();
    return image;
}

// Trims fully transparent pixels from both ends of each row; transparent pixels between covered
// ones stay inside. Width 6 with alphas 0,0,5,0,9,0: begin stops at 2 and end at 5, giving [2,5).
// An all-transparent row gives begin == end == width.
std::vector<CoveredSpan> FindCoveredSpans(const ImageView& layer) {
    std::vector<CoveredSpan> spans(static_cast<std::size_t>(layer.height));
    for (int y = 0; y < layer.height; ++y) {
        const std::uint8_t* row = layer.row(y);
        int begin = 0, end = layer.width;
        while (begin < end && row[4 * begin + 3] == 0) ++begin;
        while (end > begin && row[4 * (end - 1) + 3] == 0) --end;
        spans[static_cast<std::size_t>(y)] = {begin, end};
    }
    return spans;
}

// hasAlpha and the spans are read before the image is moved into the layer.
WatermarkLayer Finished(Image image, Size watermarkSize, int margin) {
    WatermarkLayer layer;
    layer.copyPath = !image.hasAlpha();
    layer.covered = FindCoveredSpans(image.view());
    layer.image = std::move(image);
    layer.watermarkSize = watermarkSize;
    layer.margin = margin;
    return layer;
}

}  // namespace

Size LayerImageSize(Size fitted, bool shadow) {
    if (fitted.width <= 0 || fitted.height <= 0)
        return {};
    // Fitted 800 x 200 with shadow gives 800 + 2m by 200 + 2m, where m is kShadowMargin; an empty
    // fitted size gives an empty size either way.
    const int margin = shadow ? kShadowMargin : 0;
    return {fitted.width + 2 * margin, fitted.height + 2 * margin};
}

std::size_t LayerBytes(Size image) {
    if (image.width <= 0 || image.height <= 0)
        return 0;
    // Computed in 64 bits so a large image cannot overflow a 32-bit size_t; the total is clamped
    // to SIZE_MAX. A 6000 x 4000 image gives 96,000,000 pixel bytes plus 4,000 spans.
    const std::uint64_t bytes = static_cast<std::uint64_t>(image.width) * image.height * 4 +
                                static_cast<std::uint64_t>(image.height) * sizeof(CoveredSpan);
    return bytes > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(bytes);
}

WatermarkLayer PrepareFittedLayer(const ImageView& watermark, Size fitted) {
    if (watermark.empty() || fitted.width <= 0 || fitted.height <= 0)
        return {};
    // At its own size the watermark is copied rather than resampled.
    Image image = fitted == watermark.size() ? RequireAllocated(Image::copyOf(watermark))
                                             : RequireAllocated(ResampleLanczos3(watermark, fitted));
    if (!image.hasAlpha()) {
        // The A byte of an opaque image carries nothing; the blend reads it as full coverage.
        ImageView view = image.view();
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x)
                view.row(y)[4 * x + 3] = 255;
    }
    return Finished(std::move(image), fitted, 0);
}

WatermarkLayer AddShadowToLayer(const WatermarkLayer& fitted) {
    if (fitted.image.empty())
        return {};
    return Finished(RequireAllocated(AddSoftShadow(fitted.image.view())), fitted.watermarkSize, kShadowMargin);
}

WatermarkLayer PrepareShadowedLayer(const ImageView& watermark, Size fitted) {
    if (watermark.empty() || fitted.width <= 0 || fitted.height <= 0)
        return {};
    // At its own size the watermark view is shadowed directly, with no resampling rows.
    if (fitted == watermark.size())
        return Finished(RequireAllocated(AddSoftShadow(watermark)), fitted, kShadowMargin);
    // Resampled twice, a row at a time, rather than held whole beside the shadow's canvas:
    // at photo size that would double the memory the preparation needs.
    class ResampledRows final : public LayerRows {
    public:
        ResampledRows(const ImageView& watermark, Size fitted)
            : watermark_(watermark), fitted_(fitted), row_(static_cast<std::size_t>(fitted.width) * 4) {}
        // Dropping both generators makes each pass after a restart begin again at the first row.
        void restart() override {
            rows_.reset();
            alphaRows_.reset();
        }
        // The generator is made on first use. next() and nextAlpha() fill the same buffer, so a
        // returned row is valid only until the next call.
        const std::uint8_t* next() override {
            if (!rows_)
                rows_ = std::make_unique<LanczosRows>(watermark_, fitted_);
            rows_->next(row_.data());
            return row_.data();
        }
        const std::uint8_t* nextAlpha() override {
            // A separate generator, so the alpha pass keeps its own row position apart from the
            // colour pass.
            if (!alphaRows_)
                alphaRows_ = std::make_unique<LanczosRows>(watermark_, fitted_, true);
            alphaRows_->next(row_.data());
            return row_.data();
        }

    private:
        ImageView watermark_;
        Size fitted_;
        std::vector<std::uint8_t> row_;
        std::unique_ptr<LanczosRows> rows_;
        std::unique_ptr<LanczosRows> alphaRows_;
    };
    ResampledRows rows(watermark, fitted);
    return Finished(RequireAllocated(AddSoftShadow(fitted, watermark.hasAlpha, rows)), fitted, kShadowMargin);
}

WatermarkLayer PrepareWatermarkLayer(const ImageView& watermark, Size fitted, bool shadow) {
    return shadow ? PrepareShadowedLayer(watermark, fitted) : PrepareFittedLayer(watermark, fitted);
}

WatermarkLayer PrepareTurnedLayer(const ImageView& watermark, const PlacedTurn& placed, bool shadow) {
    if (!IsTurned(placed.angleTenths))
        return PrepareWatermarkLayer(watermark, placed.layer, shadow);
    if (watermark.empty() || placed.layer.width <= 0 || placed.layer.height <= 0)
        return {};
    // The upright layer owns the pixels that `source` and the TurnedRows below view, so it must
    // outlive them; it does, living until the return.
    const WatermarkLayer upright = PrepareFittedLayer(watermark, UprightSize(placed));
    const ImageView source = upright.image.view();
    if (!shadow)
        return Finished(RequireAllocated(TurnImage(source, placed.layer, placed.angleTenths)), placed.layer, 0);
    // Turned twice, a row at a time, rather than held whole beside the shadow's canvas:
    // the turned box is larger than the upright picture it is turned from.
    class TurnedRows final : public LayerRows {
    public:
        TurnedRows(const ImageView& upright, const PlacedTurn& placed)
            : upright_(upright), placed_(placed), row_(static_cast<std::size_t>(placed.layer.width) * 4) {}
        // Turning has no state beyond the row index, so a restart only rewinds it.
        void restart() override { y_ = 0; }
        const std::uint8_t* next() override {
            TurnRow(upright_, placed_.layer, placed_.angleTenths, y_++, row_.data());
            return row_.data();
        }

    private:
        ImageView upright_;
        PlacedTurn placed_;
        std::vector<std::uint8_t> row_;
        int y_ = 0;
    };
    TurnedRows rows(source, placed);
    // The rows carry no alpha flag, so whether the turned layer has alpha is asked separately.
    const bool hasAlpha = TurnedHasAlpha(source, placed.layer, placed.angleTenths);
    return Finished(RequireAllocated(AddSoftShadow(placed.layer, hasAlpha, rows)), placed.layer, kShadowMargin);
}

// An empty layer is placed at the origin.
Point PlaceLayer(const WatermarkLayer& layer, Size photo, const WatermarkSettings& settings) {
    if (layer.image.empty())
        return {};
    const Point position =
        AnchorPosition(settings.anchor, photo, layer.watermarkSize, PlacementOn(photo, settings).margin);
    // Subtracting the layer's margin lets the shadow reach up and left of the anchored watermark:
    // an anchor position of (100, 50) with margin m becomes (100 - m, 50 - m).
    return {position.x - layer.margin, position.y - layer.margin};
}

}  // namespace bildsiegel
