#pragma once
// SVG marks: a vector drawing, drawn by Qt SVG at the size the placement gives it on each
// photograph (never a small bitmap enlarged), and the layers drawn from it kept per size
// for the batch run's workers and the preview, as a text mark's are. An SVG is taken as
// sRGB, as an untagged picture is.

#include "imaging/Problem.h"
#include "watermark/ComposeWatermark.h"
#include "watermark/Placement.h"

#include <QByteArray>
#include <QString>

#include <list>
#include <memory>
#include <mutex>

namespace bildsiegel::svgmark {

// Whether `path` is to be read as an SVG mark: named .svg, or beginning like one.
bool IsSvgFile(const QString& path);

// The file types the window's file dialog offers for a mark: the pictures Qt reads and SVG.
QString OpenMarkDialogFilter();

// A checked drawing (SvgSafety.h) that Qt can draw.
class SvgDrawing {
public:
    // Code None and `drawing` set, or why the file cannot be a mark.
    static imaging::Problem load(const QString& path, std::shared_ptr<const SvgDrawing>& drawing);
    static imaging::Problem fromBytes(QByteArray document, const QString& path,
                                      std::shared_ptr<const SvgDrawing>& drawing);

    // Its size in CSS pixels: its width and height, or its viewBox's, showing the viewBox
    // whole inside them; what a mark that is not fitted keeps.
    Extent extent() const { return extent_; }

    // The drawing filling a layer of exactly `size` (straight BGRA with alpha). Empty for a
    // size that cannot be allocated. Safe from several threads.
    Image render(Size size) const;
    // The drawing turned into its layer (PlacedTurned): drawn turned by Qt, as sharp as an
    // upright one. Unturned, the same pixels as render(placed.layer).
    Image render(const PlacedTurn& placed) const;

private:
    QByteArray document_;
    Extent extent_;
};

// Thread-safe. Layers are keyed by their size and angle; the newest `capacity` are kept, and beyond
// the newest at most `byteBudget` bytes.
class SvgMarkCache {
public:
    explicit SvgMarkCache(std::shared_ptr<const SvgDrawing> drawing, std::size_t capacity = 4,
                          std::size_t byteBudget = WatermarkCache::kDefaultByteBudget);

    // The dark variant of `light`'s mark, kept per size like the light one: `darkDrawing`
    // (a dark file) filling the light drawing's box, so that both sit in the same place at
    // the same size; without one, the light drawing with its lightness turned over
    // (DarkVariant.h), derived once from each layer it draws.
    static std::shared_ptr<SvgMarkCache> darkOf(const SvgMarkCache& light,
                                                std::shared_ptr<const SvgDrawing> darkDrawing = nullptr);

    const SvgDrawing& drawing() const { return *drawing_; }

    // The drawing for a photograph of size `photo`, as a watermark already at its placed
    // size and angle (the engine's placement leaves it as it is). Null when it would be empty.
    // Throws std::bad_alloc when the layer cannot be had.
    std::shared_ptr<WatermarkCache> markFor(Size photo, const WatermarkSettings& settings);

    // How many times a layer was drawn (for tests and the benchmark).
    int renderCount() const;

private:
    struct Layer {
        Size size;
        int angleTenths = 0;
        std::shared_ptr<WatermarkCache> mark;
        std::size_t bytes = 0;
    };
    std::shared_ptr<const SvgDrawing> drawing_;
    Extent box_;                // what the placement sizes: the drawing's, or the light one's
    bool deriveDark_ = false;   // each layer drawn has its lightness turned over
    std::size_t capacity_;
    std::size_t byteBudget_;
    mutable std::mutex mutex_;
    std::list<Layer> layers_;  // most recently used first
    int renders_ = 0;
};

// The recipe for an SVG mark: flattens the photograph, then lays the drawing on as a
// watermark, with the same anchor, shadow and blend. `colours` (may be null) brings the
// drawing's sRGB into a tagged photograph's space.
std::shared_ptr<const PreparedWatermark> ComposeSvgMark(ImageView& photo, SvgMarkCache& cache,
                                                        const WatermarkSettings& settings,
                                                        Bgr background = kDefaultBackground,
                                                        const ColourConversion* colours = nullptr);

}  // namespace bildsiegel::svgmark
