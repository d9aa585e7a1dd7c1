#pragma once
// Private to the block-keeping JPEG path: where the photograph's MCUs lie, which of them
// the mark reaches, and the components as they are written.

#include "watermark/Image.h"
#include "watermark/PreparedWatermark.h"

#include <QImageIOHandler>

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace bildsiegel::imaging::blocks {

// How stored pixels are turned upright: mirror and flip first, then a quarter turn
// clockwise, as the reader does it.
struct Orientation {
    bool mirror = false;
    bool flip = false;
    bool rotate = false;
    int width = 0;   // stored
    int height = 0;

    explicit Orientation(QImageIOHandler::Transformations t, int w, int h)
        : mirror(t & QImageIOHandler::TransformationMirror), flip(t & QImageIOHandler::TransformationFlip),
          rotate(t & QImageIOHandler::TransformationRotate90), width(w), height(h) {}

    bool identity() const { return !mirror && !flip && !rotate; }
    Size upright() const { return rotate ? Size{height, width} : Size{width, height}; }
    Point toUpright(int sx, int sy) const {
        const int x = mirror ? width - 1 - sx : sx;
        const int y = flip ? height - 1 - sy : sy;
        return rotate ? Point{height - 1 - y, x} : Point{x, y};
    }
    Point toStored(int ux, int uy) const {
        const int x = rotate ? uy : ux;
        const int y = rotate ? height - 1 - ux : uy;
        return {mirror ? width - 1 - x : x, flip ? height - 1 - y : y};
    }
};

// A run of MCU columns [begin, end) in one MCU row of the stored frame.
struct TouchedColumns {
    int begin = 0;
    int end = 0;
};

// Per MCU row, runs of MCU columns in order, apart from each other (runs that meet are one).
using TouchedRuns = std::vector<std::vector<TouchedColumns>>;

// Per MCU row, the runs the layer reaches: each tiled copy its own, so that the MCUs in the
// gaps between copies keep the camera's coefficients.
TouchedRuns FindTouchedRuns(const PreparedWatermark& placed, const Orientation& orientation, int mcuWidth,
                            int mcuHeight);

// Per MCU row, the one span from the first to the last MCU column the layer reaches (every
// copy): the rectangle a measurement under the mark reads.
std::vector<TouchedColumns> FindTouchedMcus(const PreparedWatermark& placed, const Orientation& orientation,
                                            int mcuWidth, int mcuHeight);

// Per MCU row, the runs that any of several marks reaches, so that the MCUs between two
// marks on the same row stay untouched. `byMark`: FindTouchedRuns of each mark, all for
// the same photograph.
TouchedRuns UniteTouched(const std::vector<TouchedRuns>& byMark, int mcuRows);

// A single component is coded block by block whatever sampling factors it declares
// (cjpeg -sample 2x2 writes some). Taken as 1 x 1, its MCU rows are a block high like
// those of the colour output it may become: that output's chroma must have a block per
// luma block, and libjpeg allows three components no more than 1 x 1 (ten blocks to an
// MCU). The derived sizes are those libjpeg set up from the header, for 1 x 1.
void TakeGreyAsOneByOne(jpeg_decompress_struct& info);

// Why the coefficients cannot be kept, or null when they can.
const char* Unsuitable(const jpeg_decompress_struct& info);

// The components as written: the source's own, or for a grey photograph that takes a
// coloured mark, YCbCr with the source's grey as luma and chroma a block per luma block
// (no chroma is shared across the mark's edge, so none reaches the grey beside it).
struct Layout {
    J_COLOR_SPACE model = JCS_UNKNOWN;
    int components = 0;
    int maxH = 1, maxV = 1;
    int h[MAX_COMPONENTS] = {}, v[MAX_COMPONENTS] = {};
    int widthInBlocks[MAX_COMPONENTS] = {}, heightInBlocks[MAX_COMPONENTS] = {};
    int sourceComponent[MAX_COMPONENTS] = {};  // whose quantisation table it takes
};

Layout LayoutOf(const jpeg_decompress_struct& info, bool toColour);

}  // namespace bildsiegel::imaging::blocks
