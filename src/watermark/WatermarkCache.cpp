#include "watermark/WatermarkCache.h"

#include "watermark/Placement.h"

#include <algorithm>

namespace bildsiegel {

WatermarkCache::WatermarkCache(Image watermark, std::size_t capacity, std::size_t byteBudget)
    : watermark_(std::move(watermark)), capacity_(std::max<std::size_t>(capacity, 1)), byteBudget_(byteBudget) {}

std::shared_ptr<const WatermarkLayer> WatermarkCache::layer(Size photo, const WatermarkSettings& settings) {
    const Key key{PlacedWatermarkSize(watermark_.size(), photo, settings), settings.shadow};
    std::promise<std::shared_ptr<const WatermarkLayer>> promise;
    std::shared_ptr<const Result> result;
    bool prepareHere = false;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
        if (found != entries_.end()) {
            entries_.splice(entries_.begin(), entries_, found);
            result = found->result;
        } else {
            result = std::make_shared<const Result>(promise.get_future().share());
            prepareHere = true;
            const std::size_t bytes = LayerBytes(LayerImageSize(key.fitted, key.shadow));
            entries_.push_front({key, result, bytes});
            evictBeyondBounds();
        }
    }
    if (prepareHere) {
        try {
            promise.set_value(prepare(key));
        } catch (...) {
            promise.set_exception(std::current_exception());
            std::lock_guard lock(mutex_);
            entries_.remove_if([&](const Entry& e) { return e.result == result; });
        }
    }
    return result->get();
}

std::shared_ptr<const WatermarkLayer> WatermarkCache::prepare(const Key& key) {
    if (!key.shadow)
        return std::make_shared<const WatermarkLayer>(PrepareFittedLayer(watermark_.view(), key.fitted));

    std::shared_ptr<const Result> cachedFitted;
    {
        std::lock_guard lock(mutex_);
        const Key fittedKey{key.fitted, false};
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == fittedKey; });
        if (found != entries_.end())
            cachedFitted = found->result;
    }
    std::shared_ptr<const WatermarkLayer> fitted;
    if (cachedFitted) {
        try {
            fitted = cachedFitted->get();
        } catch (...) {
            // That preparation failed; this one tries on its own.
        }
    }
    if (fitted)
        return std::make_shared<const WatermarkLayer>(AddShadowToLayer(*fitted));
    // Not cached: the fitted pixels live only until the shadow is made from them.
    return std::make_shared<const WatermarkLayer>(
        AddShadowToLayer(PrepareFittedLayer(watermark_.view(), key.fitted)));
}

void WatermarkCache::evictBeyondBounds() {
    std::size_t bytes = 0;
    for (const Entry& e : entries_)
        bytes += e.bytes;
    while (entries_.size() > 1 && (entries_.size() > capacity_ || bytes > byteBudget_)) {
        bytes -= entries_.back().bytes;
        entries_.pop_back();
    }
}

std::shared_ptr<const PreparedWatermark> WatermarkCache::prepared(Size photo, const WatermarkSettings& settings) {
    return std::make_shared<const PreparedWatermark>(PlaceWatermark(SharedLayer(layer(photo, settings)), photo, settings));
}

std::size_t WatermarkCache::heldLayers() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t WatermarkCache::heldBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (const Entry& e : entries_)
        bytes += e.bytes;
    return bytes;
}

}  // namespace bildsiegel
