#pragma once
// Private to the imaging library: JPEG encoding straight through libjpeg-turbo.
//
// Qt's JPEG writer copies every pixel of an RGB32 image into an RGB888 row, one pixel at
// a time, before libjpeg sees it. libjpeg-turbo reads B,G,R,X rows itself (with SIMD),
// so the image's own rows go in unchanged. Everything else is written as Qt's writer
// writes it (JFIF header with the image's density, its texts as comments, its colour
// space as an ICC profile, 4:2:0 baseline at the given quality), so at a fixed quality
// the bytes are the same as Qt's.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace bildsiegel::imaging::detail {

// Whether EncodeJpeg takes images of this format (RGB32 and ARGB32; the alpha channel
// is ignored, as Qt's writer ignores it).
bool EncodeJpegAccepts(QImage::Format format);

// How a source JPEG was encoded, so that its watermarked copy keeps its quality instead
// of being re-encoded at a fixed one: a fixed quality 92 changes nearly every block of a
// quality-90 photograph, bloats a quality-75 one and halves the chroma of a 4:4:4 one.
struct JpegSourceEncoding {
    // The source's own tables, in natural order, by the slot its components use.
    std::array<std::array<std::uint16_t, 64>, 4> tables{};
    std::array<bool, 4> tableDefined{};
    int luminanceSlot = -1;  // the first component's table, if defined
    // Per component (Y, Cb, Cr): table slot and sampling factors. Used only when the
    // source is a YCbCr JPEG, whose tables then apply unchanged.
    bool ycbcr = false;
    std::array<int, 3> tableSlot{};
    std::array<int, 3> horizontalSampling{};
    std::array<int, 3> verticalSampling{};
    // The libjpeg quality whose luminance table comes closest to the source's first
    // table: for grey, RGB and CMYK sources, whose tables do not fit a YCbCr output.
    int estimatedQuality = 92;
    bool progressive = false;
};

// Reads only the headers. Nothing when the file is no JPEG libjpeg can read.
std::optional<JpegSourceEncoding> ReadJpegSourceEncoding(const QString& path);

// What EncodeJpeg writes: a fixed quality (4:2:0, baseline), or as the source was.
struct JpegEncoding {
    int quality = 92;
    std::optional<JpegSourceEncoding> source;
};

// The encoded file, or nothing when libjpeg fails (for example an image wider than
// 65535 pixels, or no memory). Never throws, never exits.
std::optional<QByteArray> EncodeJpeg(const QImage& image, const JpegEncoding& encoding);

}  // namespace bildsiegel::imaging::detail
