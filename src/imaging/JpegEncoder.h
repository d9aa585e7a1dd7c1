#pragma once
// Private to the imaging library: JPEG encoding straight through libjpeg-turbo.
//
// Qt's JPEG writer copies every pixel of an RGB32 image into an RGB888 row, one pixel at
// a time, before libjpeg sees it. libjpeg-turbo reads B,G,R,X rows itself (with SIMD),
// so the image's own rows go in unchanged. Everything else is written as Qt's writer
// writes it (JFIF header with the image's density, its texts as comments, its colour
// space as an ICC profile, 4:2:0 baseline at the given quality), so the bytes are the
// same as Qt's.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace bildsiegel::imaging::detail {

// Whether EncodeJpeg takes images of this format (RGB32 and ARGB32; the alpha channel
// is ignored, as Qt's writer ignores it).
bool EncodeJpegAccepts(QImage::Format format);

// The encoded file, or nothing when libjpeg fails (for example an image wider than
// 65535 pixels, or no memory). Never throws, never exits.
std::optional<QByteArray> EncodeJpeg(const QImage& image, int quality);

}  // namespace bildsiegel::imaging::detail
