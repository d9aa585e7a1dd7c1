#pragma once
// The one recipe that lays a watermark onto a photograph, split so that the work that
// does not depend on the photograph's pixels or the visibility (fitting, placing and
// the soft shadow) is done once and reused: a batch of same-size photographs and a drag
// of the visibility bar then cost only the blend.

#include "Image.h"
#include "WatermarkSettings.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace bildsiegel {

struct Bgr {
    std::uint8_t b = 0, g = 0, r = 0;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};

// What transparent parts of a photograph become when it is flattened (the window's
// button-face colour).
inline constexpr Bgr kDefaultBackground{240, 240, 240};

// Size of the watermark after the fit rule; the photograph's size is never exceeded.
Size FittedWatermarkSize(Size watermark, Size photo, bool fitToPhoto);

// Top-left corner of a watermark of size `watermark` placed at `anchor` on `photo`.
Point AnchorPosition(WatermarkAnchor anchor, Size photo, Size watermark);

// The fitted, placed and (if asked) shadowed watermark layer.
struct PreparedWatermark {
    Image layer;       // BGRA, straight alpha; with a shadow, 25 px larger on each side
    Point position;    // top-left of `layer` in photo coordinates; may be negative
    bool copyPath = false;  // layer has no alpha channel: copied exactly at visibility 255
};

PreparedWatermark PrepareWatermark(const ImageView& watermark, Size photo, const WatermarkSettings& settings);

// Draws a photograph that has an alpha channel over `background`; afterwards the view
// is opaque (hasAlpha false, A bytes 255). Pixels with alpha 255 are unchanged.
void FlattenOverBackground(ImageView& photo, Bgr background);

// Blends the prepared layer onto an opaque photograph with weight min(visibility, alpha),
// clipped to the photograph.
void BlendWatermark(ImageView photo, const PreparedWatermark& prepared, int visibility);

// Holds one watermark's pixels and the layers prepared from it for the photo sizes seen
// most recently. Thread-safe: the batch run's workers share one cache.
class WatermarkCache {
public:
    explicit WatermarkCache(Image watermark, std::size_t capacity = 4);

    const Image& watermark() const { return watermark_; }
    std::shared_ptr<const PreparedWatermark> prepared(Size photo, const WatermarkSettings& settings);

private:
    struct Entry {
        Size photo;
        bool fitToPhoto;
        WatermarkAnchor anchor;
        bool shadow;
        std::shared_ptr<const PreparedWatermark> prepared;
    };
    Image watermark_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
};

// The whole recipe: flattens a photograph with transparency over `background`, then
// blends the watermark prepared for its size. The photograph is changed in place and
// keeps its size; afterwards it is opaque, 8 bits per channel.
void ComposeWatermark(ImageView& photo, WatermarkCache& watermark, const WatermarkSettings& settings,
                      Bgr background = kDefaultBackground);

}  // namespace bildsiegel
