#pragma once
// One watermark's pixels and the layers prepared from them for the photo sizes seen most
// recently, shared by the batch run's workers and the preview.

#include "Image.h"
#include "PreparedWatermark.h"
#include "WatermarkSettings.h"

#include <cstddef>
#include <future>
#include <list>
#include <memory>
#include <mutex>

namespace bildsiegel {

// Thread-safe. A layer is prepared outside the lock, so a worker whose photo size is
// cached is never held up by another that prepares a new size; workers that ask for the
// same missing layer wait for the one preparing it rather than repeat the work. The
// visibility is no part of the key: it only enters the blend.
class WatermarkCache {
public:
    explicit WatermarkCache(Image watermark, std::size_t capacity = 4);

    const Image& watermark() const { return watermark_; }
    // Rethrows std::bad_alloc when the layer cannot be prepared; a later call tries again.
    std::shared_ptr<const PreparedWatermark> prepared(Size photo, const WatermarkSettings& settings);

private:
    struct Key {
        Size photo;
        bool fitToPhoto;
        WatermarkAnchor anchor;
        bool shadow;
        friend bool operator==(const Key&, const Key&) = default;
    };
    using Result = std::shared_future<std::shared_ptr<const PreparedWatermark>>;
    struct Entry {
        Key key;
        std::shared_ptr<const Result> result;  // identity of one preparation
    };
    Image watermark_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
};

}  // namespace bildsiegel
