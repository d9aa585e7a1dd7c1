/*
 * Copies one scanline of a QImage into a caller's buffer as consecutive R, G, B (and A) bytes,
 * choosing the path by format: byte-ordered formats are copied as they are, and 32-bit QRgb
 * formats are unpacked channel by channel.
 */
#include "imaging/PackedRows.h"

#include <cstring>

namespace bildsiegel::imaging {

void PackRgbRow(const QImage& image, int y, unsigned char* out) {
    const uchar* row = image.constScanLine(y);
    const int width = image.width();
    switch (image.format()) {
    case QImage::Format_RGB888:
        std::memcpy(out, row, size_t(width) * 3);
        return;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        std::memcpy(out, row, size_t(width) * 4);
        return;
    // The bytes are already R, G, B in memory; each pixel's fourth byte is dropped, so out
    // advances by 3 while row advances by 4.
    case QImage::Format_RGBX8888:
        for (int x = 0; x < width; ++x, out += 3)
            std::memcpy(out, row + 4 * x, 3);
        return;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        // A QRgb is a native 32-bit word, so channels are taken with qRed and the others rather
        // than by byte position, which would depend on endianness.
        const auto* pixels = reinterpret_cast<const QRgb*>(row);
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = uchar(qRed(pixels[x]));
            out[1] = uchar(qGreen(pixels[x]));
            out[2] = uchar(qBlue(pixels[x]));
            out[3] = uchar(qAlpha(pixels[x]));
        }
        return;
    }
    default: {  // RGB32
        const auto* pixels = reinterpret_cast<const QRgb*>(row);
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = uchar(qRed(pixels[x]));
            out[1] = uchar(qGreen(pixels[x]));
            out[2] = uchar(qBlue(pixels[x]));
        }
        return;
    }
    }
}

}  // namespace bildsiegel::imaging
