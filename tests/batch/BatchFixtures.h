#pragma once
// Tiny photographs and a watermark made in code, for the batch tests.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

namespace batchtest {

// A gradient, so that a watermark blended onto it changes the pixels visibly.
inline QImage Gradient(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, (seed * 70) % 256));
    return image;
}

// Half-transparent white with an opaque black bar: both blend paths of the engine.
inline QImage Watermark() {
    QImage image(24, 10, QImage::Format_ARGB32);
    image.fill(qRgba(255, 255, 255, 128));
    for (int x = 2; x < 22; ++x)
        for (int y = 4; y < 6; ++y)
            image.setPixel(x, y, qRgba(0, 0, 0, 255));
    return image;
}

// kind: "good" writes a decodable photo in the extension's format; "garbage" bytes that
// are no image; "truncated" the first half of a valid JPEG; "twelvebit" the header of a
// JPEG of 12 bits per sample (SOF1, 16 x 16, three components), which must be refused
// before any scan is looked for.
inline bool WritePhoto(const QString& path, const QString& kind, int seed) {
    if (kind == QLatin1String("good"))
        return Gradient(40 + seed, 30, seed).save(path, nullptr, 95);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (kind == QLatin1String("garbage"))
        return file.write("this is not an image\n") > 0;
    if (kind == QLatin1String("twelvebit"))
        return file.write(QByteArray("\xFF\xD8\xFF\xC1\x00\x11\x0C\x00\x10\x00\x10\x03"
                                     "\x01\x11\x00\x02\x11\x00\x03\x11\x00\xFF\xD9",
                                     23)) == 23;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    Gradient(200, 150, seed).save(&buffer, "JPEG", 95);
    return file.write(jpeg.left(jpeg.size() / 2)) > 0;
}

// Every entry of a folder, hidden ones included (a left-over temporary file shows here).
inline QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace batchtest
