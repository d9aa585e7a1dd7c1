// TIFF output stored as its source was (compression, predictor, tiles), read back by
// libtiff itself, and the pixels exactly what was written.

#include "Fixtures.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace bildsiegel::imaging {
namespace {

// This is the storage layout of a TIFF as libtiff reports it. The defaulted equality lets
// EXPECT_EQ compare whole layouts, and the operator<< below prints both sides when they differ.
struct Stored {
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = PREDICTOR_NONE;
    uint32_t tileWidth = 0;  // 0: strips
    uint32_t tileHeight = 0;

    friend bool operator==(const Stored&, const Stored&) = default;
};

std::ostream& operator<<(std::ostream& out, const Stored& s) {
    return out << "compression " << s.compression << ", predictor " << s.predictor << ", tiles " << s.tileWidth << "x"
               << s.tileHeight;
}

// A source written by libtiff as asked, 8-bit RGB.
void WriteSource(const QString& path, const QImage& image, const Stored& stored) {
    // Converting to RGB888 makes each scanline begin with width*3 bytes of packed 8-bit RGB,
    // matching the three samples per pixel declared below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // A failed open throws, which gtest reports as a failure of the calling test.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        throw std::runtime_error("cannot write fixture");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, stored.compression);
    // The predictor tag is written only when asked for, so an unpredicted source carries no
    // predictor tag at all.
    if (stored.predictor != PREDICTOR_NONE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, stored.predictor);
    const tmsize_t rowBytes = tmsize_t(rgb.width()) * 3;
    if (stored.tileWidth == 0) {
        // With 16 rows per strip, the 70-row test image is stored as four full strips and a last
        // strip of 6 rows.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
        for (int y = 0; y < rgb.height(); ++y)
            TIFFWriteScanline(tiff, const_cast<uchar*>(rgb.constScanLine(y)), uint32_t(y), 0);
    } else {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, stored.tileWidth);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, stored.tileHeight);
        // The buffer holds exactly one full tile, for example 32*48*3 = 4608 bytes for 32x48 RGB
        // tiles.
        std::vector<uchar> tile(size_t(TIFFTileSize(tiff)));
        for (uint32_t y = 0; y < uint32_t(rgb.height()); y += stored.tileHeight)
            for (uint32_t x = 0; x < uint32_t(rgb.width()); x += stored.tileWidth) {
                // The buffer is cleared for each tile so that the parts of an edge tile outside
                // the image hold zeros, not pixels left from the previous tile.
                std::fill(tile.begin(), tile.end(), 0);
                // Only rows inside the image are copied, and each copy is clipped at the right
                // edge. With 100 px width and 32-wide tiles, the tile at x=96 copies min(96,
                // 300-288) = 12 bytes, four pixels.
                for (uint32_t r = 0; r < stored.tileHeight && y + r < uint32_t(rgb.height()); ++r)
                    std::memcpy(tile.data() + r * stored.tileWidth * 3, rgb.constScanLine(int(y + r)) + x * 3,
                                size_t(std::min<tmsize_t>(stored.tileWidth * 3, rowBytes - x * 3)));
                // A tile is addressed by the pixel coordinates of its top-left corner, which here
                // are always multiples of the tile size.
                TIFFWriteTile(tiff, tile.data(), x, y, 0, 0);
            }
    }
    TIFFClose(tiff);
}

// This reads the layout back with libtiff. The defaulted reads give COMPRESSION_NONE and
// PREDICTOR_NONE when the tags are absent, so an absent tag compares equal to Stored's defaults.
Stored StoredAs(const QString& path) {
    Stored stored;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        throw std::runtime_error("libtiff cannot open the output");
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &stored.compression);
    if (stored.compression != COMPRESSION_NONE)  // no codec, no predictor to ask for
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &stored.predictor);
    // For a striped file both tile fields stay 0, which is how Stored marks strips.
    if (TIFFIsTiled(tiff)) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &stored.tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &stored.tileHeight);
    }
    TIFFClose(tiff);
    return stored;
}

// Every pixel as libtiff decodes it (its own RGBA reader, not Qt's).
QImage DecodedByLibtiff(const QString& path) {
    // If the file does not open, the result is a null QImage, which then fails the pixel
    // comparison rather than crashing.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return {};
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    QImage image(int(width), int(height), QImage::Format_RGBA8888);
    // A QImage in Format_RGBA8888 has rows of exactly width*4 bytes, so its bits form the
    // contiguous uint32 raster libtiff fills. ORIENTATION_TOPLEFT puts row 0 at the top, and the
    // final 1 stops at the first decode error.
    const bool read = TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(image.bits()),
                                                ORIENTATION_TOPLEFT, 1);
    TIFFClose(tiff);
    return read ? image : QImage();
}

// source chooses between a libtiff-written TIFF with layout `in` and a quality-90 JPEG, for which
// `in` is unused. expected is the layout the output must have.
struct LayoutCase {
    const char* name;
    const char* source;  // "tif" or "jpg"
    Stored in;
    Stored expected;
};

class TiffOutputTest : public ::testing::TestWithParam<LayoutCase> {
protected:
    QTemporaryDir dir_;
};

// 100 x 70: neither dimension a multiple of the tiles, so the edge tiles are partial.
TEST_P(TiffOutputTest, KeepsTheSourcesStorageAndEveryPixel) {
    // The 100x70 size is not a multiple of any tile size used (32x48, 64x16), so partial edge
    // tiles are exercised.
    const LayoutCase& c = GetParam();
    const QImage photo = testing::Noise(100, 70);
    const QString source = dir_.filePath(QStringLiteral("source.") + QLatin1String(c.source));
    // The comparison goes through std::string because comparing two const char* would compare
    // pointers, not text.
    if (c.source == std::string("jpg"))
        testing::WriteBytes(source, testing::Encode(photo, "jpeg", 90));
    else
        WriteSource(source, photo, c.in);
    // The writer gets the decoded image, and the pixel check compares against that same image, so
    // JPEG loss in the source does not matter.
    const LoadedImage loaded = ReadImage(source);
    ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();

    const QString target = dir_.filePath(QStringLiteral("out.tif"));
    // Passing the source path is what lets the writer copy the source's compression, predictor and
    // tiling.
    const WriteReport report = WriteImageNoOverwrite(loaded.image, target, source);
    ASSERT_EQ(report.outcome, WriteOutcome::Written) << report.result.message.toStdString();
    EXPECT_EQ(StoredAs(target), c.expected);
    // The comparison is exact: each layout here is lossless, so every pixel, including those in
    // partial edge tiles, must come back unchanged.
    EXPECT_EQ(DecodedByLibtiff(target), loaded.image.convertToFormat(QImage::Format_RGBA8888));
}

// Layouts the writer supports are kept, and the old Deflate code is written as Adobe Deflate.
// PackBits and JPEG sources get Deflate with the horizontal predictor.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffOutputTest,
    ::testing::Values(LayoutCase{"Uncompressed", "tif", {}, {}},
           LayoutCase{"Lzw", "tif", {COMPRESSION_LZW}, {COMPRESSION_LZW}},
           LayoutCase{"LzwPredicted", "tif", {COMPRESSION_LZW, PREDICTOR_HORIZONTAL}, {COMPRESSION_LZW, PREDICTOR_HORIZONTAL}},
           LayoutCase{"Deflate", "tif", {COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL},
                      {COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL}},
           LayoutCase{"OldDeflateCode", "tif", {COMPRESSION_DEFLATE}, {COMPRESSION_ADOBE_DEFLATE}},
           LayoutCase{"TiledLzw", "tif", {COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 32, 48},
                      {COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 32, 48}},
           LayoutCase{"TiledUncompressed", "tif", {COMPRESSION_NONE, PREDICTOR_NONE, 64, 16},
                      {COMPRESSION_NONE, PREDICTOR_NONE, 64, 16}},
           // What the writer does not make: the lossless default.
           LayoutCase{"PackBits", "tif", {COMPRESSION_PACKBITS}, {COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL}},
           LayoutCase{"FromJpeg", "jpg", {}, {COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// Transparency, colour profile and density come out as Qt's writer stored them.
TEST(TiffOutputFieldsTest, AlphaProfileAndDensity) {
    QTemporaryDir dir;
    // The alpha value (x*7+y)%256 covers nearly the whole range, so any premultiplication would
    // change many samples. Red (x*6) and green (y*8) stay below 256 for 40x30.
    QImage image(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 6, y * 8, 77, (x * 7 + y) % 256));
    image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    // 11811 dots per metre is 299.9994 dpi, so the float comparison against 300 below needs the
    // stored value rounded to 300.
    image.setDotsPerMeterX(11811);  // 300 dpi
    image.setDotsPerMeterY(11811);
    const QString target = dir.filePath(QStringLiteral("alpha.tif"));
    // With no source given, the writer's own TIFF settings apply.
    ASSERT_EQ(WriteImageNoOverwrite(image, target).outcome, WriteOutcome::Written);

    // The unique_ptr closes the handle with TIFFClose even when an ASSERT below returns early.
    const std::unique_ptr<TIFF, void (*)(TIFF*)> opened(TIFFOpen(QFile::encodeName(target).constData(), "r"), TIFFClose);
    ASSERT_NE(opened, nullptr);
    TIFF* tiff = opened.get();
    uint16_t count = 0;
    uint16_t* extra = nullptr;
    // Exactly one extra sample is expected, and it must be marked unassociated, that is not
    // premultiplied.
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &extra));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(extra[0], EXTRASAMPLE_UNASSALPHA);
    uint16_t unit = 0;
    float resolution = 0;
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution);
    EXPECT_EQ(unit, RESUNIT_INCH);
    EXPECT_FLOAT_EQ(resolution, 300.f);
    uint32_t iccSize = 0;
    void* icc = nullptr;
    // The profile bytes belong to the open TIFF handle and are copied into a QByteArray before
    // they are used.
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccSize, &icc));
    EXPECT_EQ(QColorSpace::fromIccProfile(QByteArray(static_cast<const char*>(icc), int(iccSize))),
              QColorSpace(QColorSpace::AdobeRgb));

    // The samples as stored, unpremultiplied: libtiff's RGBA reader (and so Qt's) would
    // premultiply them on the way.
    const QImage expected = image.convertToFormat(QImage::Format_RGBA8888);
    // The buffer holds one stored scanline. TIFFReadScanline returns 1 on success, hence the
    // comparison with 1.
    std::vector<uchar> row(size_t(TIFFScanlineSize(tiff)));
    for (int y = 0; y < image.height(); ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), uint32_t(y), 0), 1);
        // Only width*4 bytes are compared, the R, G, B, A samples of the row as stored.
        ASSERT_EQ(std::memcmp(row.data(), expected.constScanLine(y), size_t(image.width()) * 4), 0) << "row " << y;
    }
}

}  // namespace
}  // namespace bildsiegel::imaging
