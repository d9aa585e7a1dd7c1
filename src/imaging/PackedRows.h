#pragma once
// Rows of a QImage as PNG and TIFF store them: R, G, B (and A) bytes in that order.

#include <QImage>

namespace bildsiegel::imaging {

// Packs row `y` into `out` (width * 3 bytes, or * 4 with alpha). For RGB32, ARGB32, RGB888,
// RGBX8888 and RGBA8888, and the premultiplied forms of the last two alpha formats, whose
// bytes go out as they are (TIFF's associated alpha).
void PackRgbRow(const QImage& image, int y, unsigned char* out);

}  // namespace bildsiegel::imaging
