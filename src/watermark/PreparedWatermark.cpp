/*
 * Builds shared watermark layers and places them on a photograph. PrepareWatermark sizes the
 * turned mark, builds its layer once through PrepareTurnedLayer and passes it to PlaceWatermark.
 * That function anchors the layer with PlaceLayer and, when tiling, lists the copies with
 * TileCopies. PlacedBounds spans every listed copy.
 */
#include "watermark/PreparedWatermark.h"

#include "watermark/Placement.h"

namespace bildsiegel {

SharedLayer::SharedLayer(Image image) {
    auto layer = std::make_shared<WatermarkLayer>();
    // Both fields are read before the image is moved into the layer.
    layer->copyPath = !image.hasAlpha();
    layer->watermarkSize = image.size();
    layer->image = std::move(image);
    layer_ = std::move(layer);
}

const std::vector<CoveredSpan>& SharedLayer::covered() const {
    // A static empty vector lets an empty handle still return a valid reference.
    static const std::vector<CoveredSpan> none;
    return layer_ ? layer_->covered : none;
}

// For example, position (10, 20), a 100 x 50 layer, step 110 x 60 and columns -1..2 give a left
// edge of -100 and a width of 100 + 3 * 110 = 430.
LayerBounds PlacedBounds(const PreparedWatermark& prepared) {
    const TileRange& t = prepared.tiles;
    return {{prepared.position.x + t.firstColumn * t.step.width, prepared.position.y + t.firstRow * t.step.height},
            {prepared.layer.width() + (t.lastColumn - t.firstColumn) * t.step.width,
             prepared.layer.height() + (t.lastRow - t.firstRow) * t.step.height}};
}

PreparedWatermark PlaceWatermark(SharedLayer layer, Size photo, const WatermarkSettings& settings) {
    const WatermarkLayer* placed = layer.get();
    // A missing or empty layer gets position (0, 0) and the single default copy.
    if (!placed || placed->image.empty())
        return {std::move(layer), {}, {}};
    const Point position = PlaceLayer(*placed, photo, settings);
    TileRange tiles;
    if (settings.tile) {
        // Copies are spaced by the watermark itself; the shadow's margin around it is not counted.
        const Point anchored{position.x + placed->margin, position.y + placed->margin};
        tiles = TileCopies(anchored, placed->watermarkSize, PlacementOn(photo, settings).margin, photo);
    }
    return {std::move(layer), position, tiles};
}

PreparedWatermark PrepareWatermark(const ImageView& watermark, Size photo, const WatermarkSettings& settings) {
    const PlacedTurn turn = watermark.empty() ? PlacedTurn{} : PlacedWatermarkTurn(watermark.size(), photo, settings);
    auto layer = std::make_shared<const WatermarkLayer>(PrepareTurnedLayer(watermark, turn, settings.shadow));
    return PlaceWatermark(SharedLayer(std::move(layer)), photo, settings);
}

}  // namespace bildsiegel
