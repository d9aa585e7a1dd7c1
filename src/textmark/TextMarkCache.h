#pragma once
// Text marks for many photographs: the layout of each distinct filled text and the layer
// rendered from it for each size, shared by the batch run's workers and the preview. A
// batch whose text is the same on every photograph renders it once per photo size.

#include "textmark/TextMark.h"
#include "textmark/TextRenderer.h"
#include "watermark/ComposeWatermark.h"

#include <QStringList>

#include <list>
#include <memory>
#include <mutex>

namespace bildsiegel::textmark {

// Thread-safe. Layers are keyed by (filled text, size, angle); the style is the cache's own.
// The newest `capacity` layers are kept, and beyond the newest at most `byteBudget` bytes.
class TextMarkCache {
public:
    explicit TextMarkCache(TextMarkStyle style, std::size_t capacity = 4,
                           std::size_t byteBudget = WatermarkCache::kDefaultByteBudget);

    const TextMarkStyle& style() const { return style_; }

    // The rendered text for a photograph of size `photo`, as a watermark already at its
    // placed size (the engine's placement leaves it as it is). Null when there is no text
    // to draw. Throws std::bad_alloc when the layer cannot be had.
    std::shared_ptr<WatermarkCache> markFor(const QStringList& lines, Size photo, const WatermarkSettings& settings);

    // How many times a layer was rendered (for tests and the benchmark).
    int renderCount() const;

private:
    struct Layout {
        QString text;
        std::shared_ptr<const TextOutline> outline;
    };
    struct Layer {
        QString text;
        Size size;
        int angleTenths = 0;
        std::shared_ptr<WatermarkCache> mark;
        std::size_t bytes = 0;
    };
    std::shared_ptr<const TextOutline> layoutFor(const QStringList& lines, const QString& key);

    TextMarkStyle style_;
    std::size_t capacity_;
    std::size_t byteBudget_;
    mutable std::mutex mutex_;
    std::list<Layout> layouts_;  // most recently used first
    std::list<Layer> layers_;
    int renders_ = 0;
};

// The recipe for a text mark: flattens the photograph, then lays the lines on as a
// watermark, with the same anchor, shadow and blend. No lines: only the flattening.
// `colours` (may be null) brings the text's sRGB colours into a tagged photograph's space.
std::shared_ptr<const PreparedWatermark> ComposeTextMark(ImageView& photo, TextMarkCache& cache,
                                                         const QStringList& lines, const WatermarkSettings& settings,
                                                         Bgr background = kDefaultBackground,
                                                         const ColourConversion* colours = nullptr);

}  // namespace bildsiegel::textmark
