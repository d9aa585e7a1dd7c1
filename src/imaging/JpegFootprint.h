#pragma once
// What lies under a placed mark in a JPEG photograph, for the choice of its light or dark
// variant on the path that keeps the blocks. That path decodes only the MCUs it encodes
// again, and writes each MCU row as soon as it is marked, so the choice must be known
// before the first of them: this reads the file once more, decoding only the rows and
// columns under the mark. Rows above it are entropy-decoded and skipped, not transformed;
// rows below it are never read.

#include "watermark/Luminance.h"
#include "watermark/PreparedWatermark.h"

#include <QString>

#include <optional>

namespace bildsiegel::imaging {

// `placed` is in the upright frame (the Exif orientation applied), as the block path
// places it. Decoded as libjpeg decodes the file (no fancy upsampling), the colour numbers
// taken as they are. Nothing when the file cannot be read this way (not a JPEG, CMYK,
// damaged): the caller measures a full decode instead.
std::optional<LinearSums> MeasureJpegUnderMark(const QString& path, const PreparedWatermark& placed);

}  // namespace bildsiegel::imaging
