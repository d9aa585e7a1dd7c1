#pragma once
// A layer placed on a photograph: the shared, anchor-independent layer (fitted and, if
// asked, shadowed once per photo size and placement) and its position for one anchor, with
// the copies beside it when tiling. Blended onto any number of same-size photographs at
// any visibility.

#include "Image.h"
#include "Tiling.h"
#include "WatermarkLayer.h"
#include "WatermarkSettings.h"

#include <memory>
#include <vector>

namespace bildsiegel {

// A read-only handle on a shared WatermarkLayer with an image's accessors; copies share
// the pixels.
class SharedLayer {
public:
    SharedLayer() = default;
    explicit SharedLayer(std::shared_ptr<const WatermarkLayer> layer) : layer_(std::move(layer)) {}
    // A layer of its own from plain pixels: copied exactly when opaque, every pixel counted.
    explicit SharedLayer(Image image);

    // The same object for every anchor of one photo size, fit and shadow.
    const WatermarkLayer* get() const { return layer_.get(); }
    const std::shared_ptr<const WatermarkLayer>& shared() const { return layer_; }

    bool empty() const { return !layer_ || layer_->image.empty(); }
    int width() const { return layer_ ? layer_->image.width() : 0; }
    int height() const { return layer_ ? layer_->image.height() : 0; }
    Size size() const { return {width(), height()}; }
    ImageView view() const { return layer_ ? layer_->image.view() : ImageView{}; }
    bool copyPath() const { return layer_ && layer_->copyPath; }
    const std::vector<CoveredSpan>& covered() const;

private:
    std::shared_ptr<const WatermarkLayer> layer_;
};

struct PreparedWatermark {
    SharedLayer layer;
    Point position;  // top-left of the anchored copy of `layer` in photo coordinates; may be negative
    TileRange tiles = {};  // the copies blended, relative to `position`; by default that one alone
};

// Where the layer's image lies: the anchored copy's rectangle, or the one spanning every
// tiled copy. May reach beyond the photograph (the shadow's margin, clipped copies).
struct LayerBounds {
    Point topLeft;
    Size size;
};
LayerBounds PlacedBounds(const PreparedWatermark& prepared);

// `layer`, prepared for `photo` with `settings`, placed at the anchor inside the margin
// and, when tiling, repeated a gap of one margin apart.
PreparedWatermark PlaceWatermark(SharedLayer layer, Size photo, const WatermarkSettings& settings);

// The layer for `settings` placed at its anchor, prepared on its own (the cache shares the
// layer between anchors). Throws std::bad_alloc when the layer cannot be allocated. An
// empty watermark or photo gives an empty layer, which blends as nothing.
PreparedWatermark PrepareWatermark(const ImageView& watermark, Size photo, const WatermarkSettings& settings);

}  // namespace bildsiegel
