#pragma once
// One watermark's pixels and the layers prepared from them for the photo sizes seen most
// recently, shared by the batch run's workers and the preview.

#include "ColourConversion.h"
#include "Image.h"
#include "Placement.h"
#include "PreparedWatermark.h"
#include "WatermarkLayer.h"
#include "WatermarkSettings.h"

#include <cstddef>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bildsiegel {

// Thread-safe. A layer is keyed by what its pixels depend on, the watermark's placed size
// (from the photo size, margin, size and fit), its angle and the shadow: the anchor and tiling merely
// place it and the visibility only enters the blend, so changing those never prepares
// anew, and neither does a margin or size change that leaves the placed size alone. A shadowed layer is made from the unshadowed one of the same key when that is
// cached (switching the shadow on after seeing the watermark without it skips the
// resampling); otherwise the fitted pixels are a temporary, so a batch run with shadow
// holds one layer per size, not two.
//
// A layer is prepared outside the lock, so a worker whose photo size is cached is never
// held up by another that prepares a new size; workers that ask for the same missing
// layer wait for the one preparing it rather than repeat the work.
//
// A photograph in another colour space than the watermark's gets layers made from the
// watermark converted into that space (see ColourConversion); they are keyed by the
// conversion as well, and the converted watermark is kept for the last few profiles.
// Without a conversion the layers are exactly those of an unconverted watermark.
//
// The cache holds at most `capacity` layers and, beyond the newest, at most `byteBudget`
// bytes of them (a fitted layer for a 24 MP photograph alone is 56-96 MB); the least
// recently used go first. Callers still holding a layer keep it alive.
class WatermarkCache {
public:
    static constexpr std::size_t kDefaultByteBudget = std::size_t{400} * 1000 * 1000;

    explicit WatermarkCache(Image watermark, std::size_t capacity = 4, std::size_t byteBudget = kDefaultByteBudget);

    const Image& watermark() const { return watermark_; }
    // The watermark file's ICC profile as stored (empty: none, taken as sRGB). Set once,
    // before the cache is shared.
    void setColourProfile(std::string icc) { colourProfile_ = std::move(icc); }
    const std::string& colourProfile() const { return colourProfile_; }
    // The watermark is already drawn at the settings' angle (a text or a vector mark drawn
    // turned at its placed size): it is placed as it is and never turned again. Set once,
    // before the cache is shared.
    void setDrawnTurned(bool drawnTurned) { drawnTurned_ = drawnTurned; }

    // Rethrows std::bad_alloc when the layer cannot be prepared; a later call tries again.
    // `colours` (may be null) must stay alive for the call.
    std::shared_ptr<const WatermarkLayer> layer(Size photo, const WatermarkSettings& settings,
                                                const ColourConversion* colours = nullptr);
    // The layer for `settings`, placed at its anchor.
    std::shared_ptr<const PreparedWatermark> prepared(Size photo, const WatermarkSettings& settings,
                                                      const ColourConversion* colours = nullptr);

    // What the cache holds now, by its estimate of each layer's bytes.
    std::size_t heldLayers() const;
    std::size_t heldBytes() const;

private:
    struct Key {
        Size fitted;   // the layer's size without shadow: the turned mark's box
        Size upright;  // what the watermark is resampled to before turning; unturned, `fitted`
        int angleTenths;
        bool shadow;
        std::string colours;  // the conversion's key; empty: none
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct ConvertedWatermark {
        std::string colours;
        std::shared_ptr<const Image> pixels;
    };
    using Result = std::shared_future<std::shared_ptr<const WatermarkLayer>>;
    struct Entry {
        Key key;
        std::shared_ptr<const Result> result;  // identity of one preparation
        std::size_t bytes;
    };
    std::shared_ptr<const WatermarkLayer> prepare(const Key& key, const ColourConversion* colours);
    static PlacedTurn Turn(const Key& key);
    // The watermark in the conversion's colour space, converted on first use.
    std::shared_ptr<const Image> convertedWatermark(const ColourConversion& colours);
    void evictBeyondBounds();  // with the lock held

    Image watermark_;
    std::string colourProfile_;
    bool drawnTurned_ = false;
    std::mutex convertedMutex_;  // held while a conversion runs: a second caller waits for it
    std::vector<ConvertedWatermark> converted_;  // most recent last
    std::size_t capacity_;
    std::size_t byteBudget_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
};

}  // namespace bildsiegel
