/*
 * Keeps prepared watermark layers in a most-recently-used list keyed by what their pixels depend
 * on, and hands each caller a shared layer. layer() builds the key, then under the mutex either
 * moves a found entry to the front or inserts a pending shared future and evicts. It prepares
 * outside the lock, so callers asking for the same key wait on that future instead. prepare()
 * reads the watermark or its colour-converted copy, which has its own mutex, and builds a shadowed
 * layer from a cached unshadowed one when it can.
 */
#include "watermark/WatermarkCache.h"

#include "watermark/LayerBudget.h"
#include "watermark/Placement.h"
#include "watermark/Turn.h"

#include <algorithm>

namespace bildsiegel {

WatermarkCache::WatermarkCache(Image watermark, std::size_t capacity, std::size_t byteBudget)
    : watermark_(std::move(watermark)), capacity_(std::max<std::size_t>(capacity, 1)), byteBudget_(byteBudget) {}

namespace {
// Profiles whose converted watermark is kept; a batch meets one or two.
constexpr std::size_t kConvertedWatermarks = 4;
}  // namespace

// Rebuilds the turn from a key alone: the box becomes the layer and `upright` comes back as the
// mark's size, so a turned layer is resampled to the size the key was made with.
PlacedTurn WatermarkCache::Turn(const Key& key) {
    PlacedTurn turn;
    turn.layer = key.fitted;
    turn.mark = {double(key.upright.width), double(key.upright.height)};
    turn.angleTenths = key.angleTenths;
    return turn;
}

std::shared_ptr<const WatermarkLayer> WatermarkCache::layer(Size photo, const WatermarkSettings& settings,
                                                            const ColourConversion* colours) {
    // A watermark drawn turned is placed with angle 0, so its layer is the drawn box and the key's
    // angle is 0: it is never turned again, while the shadow still follows `settings`.
    WatermarkSettings placement = settings;
    if (drawnTurned_)
        placement.angleTenths = 0;
    const PlacedTurn turn = PlacedWatermarkTurn(watermark_.size(), photo, placement);
    // Unturned, `upright` repeats `fitted`, so two unturned requests with the same box share one
    // key. Without a conversion the colours key is empty, so all unconverted layers share entries.
    const Key key{turn.layer, IsTurned(turn.angleTenths) ? UprightSize(turn) : turn.layer, turn.angleTenths,
                  settings.shadow, colours ? colours->key() : std::string()};
    std::promise<std::shared_ptr<const WatermarkLayer>> promise;
    std::shared_ptr<const Result> result;
    bool prepareHere = false;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
        if (found != entries_.end()) {
            // A found entry may still be pending; splice only moves it to the front, and get()
            // below waits for it.
            entries_.splice(entries_.begin(), entries_, found);
            result = found->result;
        } else {
            // This shared_ptr is the identity of one preparation: the failure path removes only
            // the entry holding it, not a later entry with the same key.
            result = std::make_shared<const Result>(promise.get_future().share());
            prepareHere = true;
            // The bytes come from the size alone, so eviction can count the layer before its
            // pixels exist.
            const std::size_t bytes = LayerBytes(LayerImageSize(key.fitted, key.shadow));
            entries_.push_front({key, result, bytes});
            evictBeyondBounds();
        }
    }
    if (prepareHere) {
        try {
            promise.set_value(prepare(key, colours));
        } catch (...) {
            // The exception is set first so callers already waiting wake with the error; then the
            // entry is dropped so a later call prepares again.
            promise.set_exception(std::current_exception());
            std::lock_guard lock(mutex_);
            entries_.remove_if([&](const Entry& e) { return e.result == result; });
        }
    }
    // Blocks until the layer is ready and rethrows a failed preparation's exception, for the
    // preparing caller too.
    return result->get();
}

std::shared_ptr<const Image> WatermarkCache::convertedWatermark(const ColourConversion& colours) {
    std::lock_guard lock(convertedMutex_);
    for (auto it = converted_.begin(); it != converted_.end(); ++it) {
        if (it->colours == colours.key()) {
            // Rotating moves the hit to the back, keeping most recent last; a fifth new profile
            // then erases the front, the least recently used.
            std::rotate(it, it + 1, converted_.end());
            return converted_.back().pixels;
        }
    }
    auto pixels = std::make_shared<Image>(Image::copyOf(watermark_.view()));
    // An empty copy of a non-empty watermark means the memory could not be had.
    if (pixels->empty())
        throw std::bad_alloc();
    colours.convert(pixels->view());
    if (converted_.size() >= kConvertedWatermarks)
        converted_.erase(converted_.begin());
    converted_.push_back({colours.key(), pixels});
    return pixels;
}

std::shared_ptr<const WatermarkLayer> WatermarkCache::prepare(const Key& key, const ColourConversion* colours) {
    // Held for the whole preparation: the layers below only read it.
    const std::shared_ptr<const Image> convertedSource =
        colours && !watermark_.empty() ? convertedWatermark(*colours) : nullptr;
    const ImageView source = convertedSource ? convertedSource->view() : watermark_.view();
    if (IsTurned(key.angleTenths) && !key.shadow)
        return std::make_shared<const WatermarkLayer>(PrepareTurnedLayer(source, Turn(key), false));
    if (!key.shadow)
        return std::make_shared<const WatermarkLayer>(PrepareFittedLayer(source, key.fitted));

    // Looks for the unshadowed entry of the same key without moving it in the list; only a
    // shadowed key gets this far.
    std::shared_ptr<const Result> cachedFitted;
    {
        std::lock_guard lock(mutex_);
        const Key fittedKey{key.fitted, key.upright, key.angleTenths, false, key.colours};
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == fittedKey; });
        if (found != entries_.end())
            cachedFitted = found->result;
    }
    std::shared_ptr<const WatermarkLayer> fitted;
    if (cachedFitted) {
        try {
            // May wait if that preparation is still running.
            fitted = cachedFitted->get();
        } catch (...) {
            // That preparation failed; this one tries on its own.
        }
    }
    // Turned or not, the fitted entry already holds the final unshadowed pixels, so only the
    // shadow is added.
    if (fitted)
        return std::make_shared<const WatermarkLayer>(AddShadowToLayer(*fitted));
    if (IsTurned(key.angleTenths))
        return std::make_shared<const WatermarkLayer>(PrepareTurnedLayer(source, Turn(key), true));
    return std::make_shared<const WatermarkLayer>(PrepareShadowedLayer(source, key.fitted));
}

void WatermarkCache::evictBeyondBounds() {
    DropBeyondBudget(entries_, capacity_, byteBudget_);
}

std::shared_ptr<const PreparedWatermark> WatermarkCache::prepared(Size photo, const WatermarkSettings& settings,
                                                                  const ColourConversion* colours) {
    return std::make_shared<const PreparedWatermark>(
        PlaceWatermark(SharedLayer(layer(photo, settings, colours)), photo, settings));
}

std::size_t WatermarkCache::heldLayers() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// A sum of estimates from LayerBytes, not of memory actually held.
std::size_t WatermarkCache::heldBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (const Entry& e : entries_)
        bytes += e.bytes;
    return bytes;
}

}  // namespace bildsiegel
