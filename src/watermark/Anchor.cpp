/*
 * Turns one of nine anchors into a pair of position codes and resolves each axis to a pixel offset
 * against the photograph's and the watermark's extent. AnchorPosition resolves on the area left
 * after the margin and adds the margin back.
 */
#include "watermark/Anchor.h"

namespace bildsiegel {

PositionCodes AnchorPositionCodes(WatermarkAnchor anchor) {
    switch (anchor) {
    case WatermarkAnchor::TopLeft: return {kPosLeftOrTop, kPosLeftOrTop};
    case WatermarkAnchor::TopCenter: return {kPosCenter, kPosLeftOrTop};
    case WatermarkAnchor::TopRight: return {kPosRightOrBottom, kPosLeftOrTop};
    case WatermarkAnchor::MiddleLeft: return {kPosLeftOrTop, kPosCenter};
    case WatermarkAnchor::Center: return {kPosCenter, kPosCenter};
    case WatermarkAnchor::MiddleRight: return {kPosRightOrBottom, kPosCenter};
    case WatermarkAnchor::BottomLeft: return {kPosLeftOrTop, kPosRightOrBottom};
    case WatermarkAnchor::BottomCenter: return {kPosCenter, kPosRightOrBottom};
    case WatermarkAnchor::BottomRight: return {kPosRightOrBottom, kPosRightOrBottom};
    }
    // Reached only for a value outside the nine named anchors, which is then centred.
    return {kPosCenter, kPosCenter};
}

int ResolvePositionCode(std::int32_t code, int photoExtent, int layerExtent) {
    switch (code) {
    case kPosLeftOrTop: return 0;
    case kPosCenter: return (photoExtent - layerExtent) / 2;
    case kPosRightOrBottom: return photoExtent - layerExtent;
    // Any other code is taken as a coordinate as it stands.
    default: return code;
    }
}

// For example, a 1000-pixel-wide photo, a 200-pixel-wide mark and margin 20 give an inner width of
// 960. Right resolves to 760 + 20 = 780, so the mark ends 20 pixels from the edge. Centre resolves
// to 380 + 20 = 400, the same as without a margin.
Point AnchorPosition(WatermarkAnchor anchor, Size photo, Size watermark, int margin) {
    const PositionCodes codes = AnchorPositionCodes(anchor);
    return {margin + ResolvePositionCode(codes.horizontal, photo.width - 2 * margin, watermark.width),
            margin + ResolvePositionCode(codes.vertical, photo.height - 2 * margin, watermark.height)};
}

}  // namespace bildsiegel
