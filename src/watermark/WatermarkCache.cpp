#include "watermark/WatermarkCache.h"

#include <algorithm>

namespace bildsiegel {

WatermarkCache::WatermarkCache(Image watermark, std::size_t capacity)
    : watermark_(std::move(watermark)), capacity_(std::max<std::size_t>(capacity, 1)) {}

std::shared_ptr<const PreparedWatermark> WatermarkCache::prepared(Size photo, const WatermarkSettings& settings) {
    const Key key{photo, settings.fitToPhoto, settings.anchor, settings.shadow};
    std::promise<std::shared_ptr<const PreparedWatermark>> promise;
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
            entries_.push_front({key, result});
            if (entries_.size() > capacity_)
                entries_.pop_back();  // callers still holding its layer keep it alive
        }
    }
    if (prepareHere) {
        try {
            promise.set_value(std::make_shared<const PreparedWatermark>(PrepareWatermark(watermark_.view(), photo, settings)));
        } catch (...) {
            promise.set_exception(std::current_exception());
            std::lock_guard lock(mutex_);
            entries_.remove_if([&](const Entry& e) { return e.result == result; });
        }
    }
    return result->get();
}

}  // namespace bildsiegel
