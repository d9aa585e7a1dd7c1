/*
 * Keeps two most-recently-used lists behind one mutex: outlines keyed by the filled text, and
 * rendered layers keyed by text, layer size and angle. markFor finds or makes the outline, places
 * it for the photograph, then finds or renders the layer. The slow layout and rendering run
 * unlocked, and a result is stored only after a second lookup. ComposeTextMark flattens the
 * photograph and hands the layer to the image watermark composer.
 */
#include "textmark/TextMarkCache.h"

#include "watermark/LayerBudget.h"

#include <algorithm>
#include <new>

namespace bildsiegel::textmark {

// A capacity of 0 is raised to 1; the outline list is limited to twice this capacity.
TextMarkCache::TextMarkCache(TextMarkStyle style, std::size_t capacity, std::size_t byteBudget)
    : style_(std::move(style)), capacity_(std::max<std::size_t>(capacity, 1)), byteBudget_(byteBudget) {}

std::shared_ptr<const TextOutline> TextMarkCache::layoutFor(const QStringList& lines, const QString& key) {
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(layouts_.begin(), layouts_.end(), [&](const Layout& l) { return l.text == key; });
        if (found != layouts_.end()) {
            // splice moves the entry to the front without invalidating `found`, so its outline can
            // still be returned.
            layouts_.splice(layouts_.begin(), layouts_, found);
            return found->outline;
        }
    }
    // Laid out without the lock, so workers whose texts are cached are not held up by it.
    auto outline = std::make_shared<const TextOutline>(LayOutText(lines, style_));
    std::lock_guard lock(mutex_);
    layouts_.push_front({key, outline});
    // Twice the layer capacity of outlines is kept; the least recently used go first.
    while (layouts_.size() > 2 * capacity_)
        layouts_.pop_back();
    return outline;
}

std::shared_ptr<WatermarkCache> TextMarkCache::markFor(const QStringList& lines, Size photo,
                                                       const WatermarkSettings& settings) {
    if (lines.isEmpty())
        return nullptr;
    const QString key = lines.join(QLatin1Char('\n'));
    const std::shared_ptr<const TextOutline> outline = layoutFor(lines, key);
    const PlacedTurn placed = TextPlacement(*outline, photo, settings, style_.fontPixelSize);
    const Size size = placed.layer;
    // A zero-sized layer, as an empty outline gives, means there is nothing to draw.
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    const auto same = [&](const Layer& l) { return l.size == size && l.angleTenths == placed.angleTenths && l.text == key; };
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(layers_.begin(), layers_.end(), same);
        if (found != layers_.end()) {
            layers_.splice(layers_.begin(), layers_, found);
            return found->mark;
        }
    }
    // Rendered outside the lock: a worker whose text is cached is never held up. Two
    // workers meeting the same new text may both render it; the second result is dropped.
    Image rendered = RenderTurnedTextLayer(*outline, style_, placed);
    if (rendered.empty())
        throw std::bad_alloc();
    const std::size_t bytes = LayerBytes(size) * 3;  // the text, its placed copy, its shadow
    auto mark = std::make_shared<WatermarkCache>(std::move(rendered), 2);
    // Drawn turned already; the engine only places it.
    mark->setDrawnTurned(true);
    std::lock_guard lock(mutex_);
    ++renders_;
    // Looked up again because another worker may have stored the same layer meanwhile; that stored
    // layer is returned, so callers share it.
    const auto found = std::find_if(layers_.begin(), layers_.end(), same);
    if (found != layers_.end())
        return found->mark;
    layers_.push_front({key, size, placed.angleTenths, mark, bytes});
    DropBeyondBudget(layers_, capacity_, byteBudget_);
    return mark;
}

int TextMarkCache::renderCount() const {
    std::lock_guard lock(mutex_);
    return renders_;
}

std::shared_ptr<const PreparedWatermark> ComposeTextMark(ImageView& photo, TextMarkCache& cache,
                                                         const QStringList& lines, const WatermarkSettings& settings,
                                                         Bgr background, const ColourConversion* colours) {
    if (photo.empty())
        return nullptr;
    if (photo.hasAlpha)
        FlattenOverBackground(photo, background);
    const std::shared_ptr<WatermarkCache> mark = cache.markFor(lines, photo.size(), settings);
    if (!mark)
        return nullptr;
    return ComposeWatermark(photo, *mark, settings, background, colours);
}

}  // namespace bildsiegel::textmark
