#pragma once
// Small photographs and watermarks drawn in code for the preview tests.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

namespace bildsiegel::test {

// A photograph with detail everywhere (so any misplaced pixel shows), optionally with
// transparency of its own.
inline QImage MakePhoto(int width, int height, int seed, bool withAlpha = false) {
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = withAlpha ? (x * 255 / std::max(1, width - 1)) : 255;
            line[x] = qRgba((x * 7 + seed * 31) & 255, (y * 5 + seed * 17) & 255, ((x ^ y) * 3 + seed) & 255, a);
        }
    }
    return image;
}

// A watermark with opaque, partly see-through and fully transparent pixels.
inline QImage MakeWatermark(int width, int height, int seed = 0) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = (x + y) % 3 == 0 ? 0 : ((x * 37 + y * 11 + seed) & 255);
            line[x] = qRgba(255 - seed, (x * 20) & 255, (y * 30) & 255, a);
        }
    }
    return image;
}

inline QString Save(const QDir& dir, const QString& name, const QImage& image) {
    const QString path = dir.filePath(name);
    if (!image.save(path))
        return {};
    return path;
}

}  // namespace bildsiegel::test
