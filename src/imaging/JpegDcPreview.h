#pragma once
// Private to the block-keeping JPEG path: the written photograph for display, an eighth
// of its size, from its blocks' DC coefficients, without decoding it.

#include "imaging/JpegCoefficientStream.h"
#include "imaging/JpegMcuGeometry.h"

#include <QImage>

namespace bildsiegel::imaging {
class CmykToSrgb;
}

namespace bildsiegel::imaging::blocks {

// An eighth-size picture from the blocks' average values (their DC coefficients), made an
// MCU row at a time, of what is written. A CMYK photograph's rows hold its C,M,Y,K bytes
// until DisplayInSrgb.
bool AddDisplayRows(Session& s, const Layout& layout, QImage& image, int mcuRow);

void DisplayInSrgb(QImage& display, const CmykToSrgb& colours);

}  // namespace bildsiegel::imaging::blocks
