// PNG output: every chunk but the image data as Qt's writer makes it, and the pixels
// exactly what was written.

#include "Fixtures.h"
#include "imaging/PngEncoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <vector>

namespace bildsiegel::imaging {
namespace {

// One chunk as ChunksOf cuts it out: its four-letter type and its data, without the length field
// or the trailing checksum.
struct Chunk {
    QByteArray type;
    QByteArray data;
};

// The chunks of a PNG, image data left out; empty when it is not one.
std::vector<Chunk> ChunksOf(const QByteArray& png) {
    std::vector<Chunk> chunks;
    // A byte string without the PNG signature yields no chunks, so the size comparison below fails
    // instead of comparing garbage.
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return chunks;
    // Each chunk takes 12 bytes besides its data (length, type, checksum), so the walk stops once
    // fewer than 12 bytes remain; the length is the first four bytes read big-endian.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
        const qsizetype length = qsizetype(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]);
        const QByteArray type = png.mid(at + 4, 4);
        // Image data chunks are skipped, so only the remaining chunks are held against Qt's
        // writer.
        if (type != "IDAT")
            chunks.push_back({type, png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

// Qt's own PNG writer is the reference whose chunks EncodePng must reproduce.
QByteArray QtPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Decodes straight from memory, so the pixel check reads exactly the bytes EncodePng produced.
QImage Decoded(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").read();
}

// A format to encode, and whether the image also gets a colour profile and text entries.
struct PngCase {
    const char* name;
    QImage::Format format;
    bool profile;
    bool texts;
};

class PngOutputTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngOutputTest, ChunksAsQtsWriterAndEveryPixel) {
    const PngCase& c = GetParam();
    QImage image = testing::Noise(67, 45).convertToFormat(c.format);
    // With an alpha channel the alpha varies by position, e.g. pixel (3, 2) gets (33 + 6) % 256 =
    // 39, so the final pixel comparison also covers alpha.
    if (image.hasAlphaChannel())
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                image.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 11 + y * 3) % 256));
            }
    // Unequal horizontal and vertical densities, so a swapped pair would show in the compared
    // chunks.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(5000);
    if (c.profile)
        image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    if (c.texts) {
        image.setText(QStringLiteral("Title"), QStringLiteral("Kurz"));
        image.setText(QStringLiteral("Description"), QStringLiteral("Ein Text über vierzig Zeichen, damit er gepackt wird."));
        image.setText(QStringLiteral("Author"), QStringLiteral("Łukasz Żółw"));  // not Latin-1: iTXt
        image.setText(QStringLiteral("Comment"), QStringLiteral("Zeile\teins"));  // a tab: iTXt too
    }
    const std::optional<QByteArray> png = detail::EncodePng(image);
    ASSERT_TRUE(png);

    const std::vector<Chunk> ours = ChunksOf(*png);
    const std::vector<Chunk> qts = ChunksOf(QtPng(image));
    // The counts must match before the loop indexes both vectors with the same i.
    ASSERT_EQ(ours.size(), qts.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].type, qts[i].type) << i;
        EXPECT_EQ(ours[i].data, qts[i].data) << ours[i].type.constData();
    }
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours.back().type, "IEND");

    const QImage back = Decoded(*png);
    ASSERT_FALSE(back.isNull());
    // Both sides go to one 32-bit format, so formats such as RGB888 compare pixel by pixel; ARGB32
    // keeps alpha only where the source had it.
    const QImage::Format compared = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    EXPECT_EQ(back.convertToFormat(compared), image.convertToFormat(compared));
    // Reading the non-Latin-1 author back shows the text survives decoding, not only that its
    // bytes match Qt's.
    if (c.texts) {
        EXPECT_EQ(back.text(QStringLiteral("Author")), QStringLiteral("Łukasz Żółw"));
    }
}

// Argb32 and Rgba8888 are the cases with alpha; the profile and text flags are spread so each is
// on and off across the five formats.
INSTANTIATE_TEST_SUITE_P(Formats, PngOutputTest,
                         ::testing::Values(PngCase{"Rgb32", QImage::Format_RGB32, true, true},
                                           PngCase{"Argb32", QImage::Format_ARGB32, false, true},
                                           PngCase{"Rgb888", QImage::Format_RGB888, true, false},
                                           PngCase{"Rgbx8888", QImage::Format_RGBX8888, false, false},
                                           PngCase{"Rgba8888", QImage::Format_RGBA8888, true, false}),
                         [](const ::testing::TestParamInfo<PngCase>& param) { return std::string(param.param.name); });

// Grey, palette, 16-bit and premultiplied images are refused both by the format check and by
// EncodePng itself, which then returns an empty optional.
TEST(PngOutputFormatsTest, OnlyEightBitRgbIsTaken) {
    for (const QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_RGBA64,
                                        QImage::Format_ARGB32_Premultiplied}) {
        EXPECT_FALSE(detail::EncodePngAccepts(format)) << format;
        EXPECT_FALSE(detail::EncodePng(QImage(4, 4, format)));
    }
}

}  // namespace
}  // namespace bildsiegel::imaging
