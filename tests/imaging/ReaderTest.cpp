// Reading photographs: upright pixels, 8-bit output from every input kind, and a clear
// German refusal for every file that must not count as read.

#include "Fixtures.h"
#include "imaging/ImageReader.h"
#include "imaging/TiffCompleteness.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <unistd.h>

namespace bildsiegel::imaging {
namespace {

using namespace testing;

// Each test gets its own temporary folder; Write stores bytes there and returns the full path
// handed to ReadImage.
class ReaderTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }
    QTemporaryDir dir_;
};

// The Exif is replaced by a single orientation entry, so the reader must turn the pixels upright
// from that value alone.
QByteArray JpegWithOrientation(const QImage& stored, int orientation) {
    return EditMetadata(Encode(stored, "jpeg"), [orientation](Exiv2::Image& image) {
        Exiv2::ExifData exif;
        exif["Exif.Image.Orientation"] = uint16_t(orientation);
        image.setExifData(exif);
    });
}

// Expects the upright 48 x 32 layout with red, green, blue and white quarters, each within 12 per
// channel, which leaves room for JPEG loss.
void ExpectQuadrants(const QImage& image) {
    ASSERT_EQ(image.size(), QSize(48, 32));
    EXPECT_TRUE(Near(image.pixel(12, 8), qRgb(255, 0, 0), 12)) << "top left";
    EXPECT_TRUE(Near(image.pixel(36, 8), qRgb(0, 255, 0), 12)) << "top right";
    EXPECT_TRUE(Near(image.pixel(12, 24), qRgb(0, 0, 255), 12)) << "bottom left";
    EXPECT_TRUE(Near(image.pixel(36, 24), qRgb(255, 255, 255), 12)) << "bottom right";
}

TEST_F(ReaderTest, EveryExifOrientationComesOutUprightAndKeepsTheColourSpace) {
    QImage upright = Quadrants();
    upright.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    // All eight Exif orientations; stored is the picture as it lies in the file, so sizeInFile
    // must equal its size while the loaded image is upright again.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        QImage stored = StoredForOrientation(upright, orientation);
        // The stored copy carries Display P3 too, so the written JPEG has it and the reader must
        // pass it through unchanged.
        stored.setColorSpace(upright.colorSpace());
        const QString path = Write(QStringLiteral("o%1.jpg").arg(orientation), JpegWithOrientation(stored, orientation));

        const LoadedImage loaded = ReadImage(path);
        ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
        EXPECT_EQ(loaded.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(loaded.sizeInFile, stored.size());
        ExpectQuadrants(loaded.image);
        EXPECT_EQ(loaded.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    }
}

TEST_F(ReaderTest, PngOrientationFromExifIsAppliedToo) {
    // Orientation 6 in a PNG's Exif must be applied just as in a JPEG.
    const QByteArray png = EditMetadata(Encode(StoredForOrientation(Quadrants(), 6), "png"), [](Exiv2::Image& image) {
        Exiv2::ExifData exif;
        exif["Exif.Image.Orientation"] = uint16_t(6);
        image.setExifData(exif);
    });
    const LoadedImage loaded = ReadImage(Write(QStringLiteral("o6.png"), png));
    ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
    ExpectQuadrants(loaded.image);
}

// An input format for the kind test and whether its pixels are half transparent.
struct KindCase {
    const char* name;
    QImage::Format format;
    bool alpha;
};

class ReaderKindTest : public ReaderTest, public ::testing::WithParamInterface<KindCase> {};

// 16-bit, grey and palette inputs all become 8-bit B,G,R,A with the right colours, and
// transparency decides between ARGB32 and RGB32.
TEST_P(ReaderKindTest, BecomesEightBitRgb) {
    const KindCase kind = GetParam();
    QImage source(8, 4, kind.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Transparent kinds get alpha 128; grey kinds are refilled with one grey level so the
    // conversion to grey loses nothing.
    source.fill(kind.alpha ? qRgba(200, 100, 50, 128) : qRgba(200, 100, 50, 255));
    if (kind.format == QImage::Format_Grayscale8 || kind.format == QImage::Format_Grayscale16)
        source.fill(qRgb(90, 90, 90));
    QImage converted = source.convertToFormat(kind.format);
    // With alpha, Indexed8 needs an explicit colour table holding the half-transparent colour, or
    // the palette would not keep alpha 128.
    if (kind.format == QImage::Format_Indexed8 && kind.alpha)
        converted = source.convertToFormat(QImage::Format_Indexed8, {qRgba(200, 100, 50, 128), qRgba(0, 0, 0, 0)});
    const QString path = Write(QStringLiteral("%1.png").arg(kind.name), Encode(converted, "png"));

    const LoadedImage loaded = ReadImage(path);
    ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
    EXPECT_EQ(loaded.image.format(), kind.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The expectation is the converted pixel, not the source, so only the reader's own step to
    // 8-bit is measured, within 1 per channel.
    const QRgb expected = converted.pixel(3, 2);
    const QRgb got = loaded.image.pixel(3, 2);
    EXPECT_TRUE(Near(got, expected, 1)) << std::hex << got << " vs " << expected;
    // Alpha is checked on its own as well.
    if (kind.alpha) {
        EXPECT_NEAR(qAlpha(got), qAlpha(expected), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReaderKindTest,
                         ::testing::Values(KindCase{"rgba64", QImage::Format_RGBA64, true},
                                           KindCase{"rgbx64", QImage::Format_RGBX64, false},
                                           KindCase{"grey8", QImage::Format_Grayscale8, false},
                                           KindCase{"grey16", QImage::Format_Grayscale16, false},
                                           KindCase{"palette", QImage::Format_Indexed8, false},
                                           KindCase{"palette_alpha", QImage::Format_Indexed8, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ReaderTest, CmykJpegBecomesRgb) {
    // The data file's left part must come out red and its right part blue after conversion from
    // CMYK.
    const LoadedImage loaded = ReadImage(DataPath(QStringLiteral("cmyk.jpg")));
    ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
    EXPECT_EQ(loaded.image.format(), QImage::Format_RGB32);
    EXPECT_GT(qRed(loaded.image.pixel(2, 8)), 180);   // red half
    EXPECT_LT(qBlue(loaded.image.pixel(2, 8)), 90);
    EXPECT_GT(qBlue(loaded.image.pixel(13, 8)), 180);  // blue half
    EXPECT_LT(qRed(loaded.image.pixel(13, 8)), 90);
}

TEST_F(ReaderTest, ContentDecidesWhenTheExtensionLies) {
    // Content, not the name, picks the decoder: a PNG named .jpg, a JPEG named .png and a PNG
    // without extension all read as the same quadrants.
    const QByteArray png = Encode(Quadrants(), "png");
    ExpectQuadrants(ReadImage(Write(QStringLiteral("really-a-png.jpg"), png)).image);
    ExpectQuadrants(ReadImage(Write(QStringLiteral("really-a-jpeg.png"), Encode(Quadrants(), "jpeg"))).image);
    ExpectQuadrants(ReadImage(Write(QStringLiteral("no-extension"), png)).image);
}

// Qt's default allocation limit refuses anything above about 33 MP.
TEST_F(ReaderTest, ReadsPhotosAboveQtsDefaultLimit) {
    // 8000 x 5000 is 40 megapixels, above the limit the preceding comment names.
    QImage big(8000, 5000, QImage::Format_RGB32);
    big.fill(qRgb(10, 120, 200));
    const QString path = Write(QStringLiteral("40mp.jpg"), Encode(big, "jpeg", 80));
    // Frees the source before reading, so two full-size copies are not held at once.
    big = {};
    const LoadedImage loaded = ReadImage(path);
    ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
    EXPECT_EQ(loaded.image.size(), QSize(8000, 5000));
}

TEST_F(ReaderTest, AJpegWithDataAfterItsEndReads) {
    // 5000 bytes past the JPEG's end must not make the reader refuse the file.
    const QByteArray jpeg = Encode(Quadrants(), "jpeg") + QByteArray(5000, '\x42');  // e.g. a motion photo's video
    ExpectQuadrants(ReadImage(Write(QStringLiteral("trailer.jpg"), jpeg)).image);
}

// A file the reader must refuse: its name, a maker of its bytes and a word the German message must
// contain.
struct BadFile {
    const char* name;
    std::function<QByteArray()> bytes;  // nothing written when empty function
    const char* reasonWord;
};

class ReaderFailureTest : public ReaderTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(ReaderFailureTest, RefusesWithAGermanMessageNamingTheFile) {
    const BadFile bad = GetParam();
    const QString path = Path(QString::fromLatin1(bad.name));
    // With no maker the file is never written, which gives the missing-file case.
    if (bad.bytes)
        WriteBytes(path, bad.bytes());
    const LoadedImage loaded = ReadImage(path);
    // Every refusal leaves a null image, and the message must name the file and contain the case's
    // reason word.
    EXPECT_FALSE(loaded.result);
    EXPECT_TRUE(loaded.image.isNull());
    EXPECT_TRUE(loaded.result.message.contains(QString::fromLatin1(bad.name))) << loaded.result.message.toStdString();
    EXPECT_TRUE(loaded.result.message.contains(QString::fromUtf8(bad.reasonWord))) << loaded.result.message.toStdString();
}

// Keeps the leading fraction of the bytes, e.g. 0.6 of a 1000-byte file keeps 600; the int
// conversion rounds down.
QByteArray Cut(const QByteArray& bytes, double keep) {
    return bytes.left(int(bytes.size() * keep));
}

// A fixed pattern that changes from pixel to pixel (not the noise fixture: these files
// only need to be damaged, and a pixel compared below must be predictable).
QImage Pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255, (x * y) & 255));
    return image;
}

// Writes the low `size` bytes of value, least significant first, as the BMP, GIF and little-endian
// TIFF headers here need.
void AppendLittleEndian(QByteArray& bytes, quint32 value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// An 8-bit run-length BMP (Qt writes none) of `width` x `rows`: each row one run of a
// grey level, then the end-of-line code; the end-of-bitmap code when `endCode`.
QByteArray RleBmp(int width, int rows, bool endCode) {
    QByteArray pixels;
    for (int y = 0; y < rows; ++y)
        pixels.append(char(width)).append(char(y % 4)).append('\0').append('\0');
    if (endCode)
        pixels.append('\0').append('\1');
    const int paletteSize = 4 * 4;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and four 4-byte
    // palette entries: 14 + 40 + 16 = 70.
    const quint32 offset = 14 + 40 + paletteSize;
    QByteArray bmp("BM");
    // The file size is 70 plus the pixel bytes, e.g. 16 x 8 with the end code gives 8 * 4 + 2 = 34
    // and a size of 104.
    AppendLittleEndian(bmp, offset + pixels.size(), 4);
    AppendLittleEndian(bmp, 0, 4);
    AppendLittleEndian(bmp, offset, 4);
    AppendLittleEndian(bmp, 40, 4);
    // Following this layout the width sits at offset 18 and the height at 22, the offsets huge.bmp
    // overwrites.
    AppendLittleEndian(bmp, width, 4);
    AppendLittleEndian(bmp, rows, 4);
    AppendLittleEndian(bmp, 1, 2);   // planes
    AppendLittleEndian(bmp, 8, 2);   // bits per pixel
    AppendLittleEndian(bmp, 1, 4);   // RLE8
    AppendLittleEndian(bmp, pixels.size(), 4);
    AppendLittleEndian(bmp, 2835, 4);
    AppendLittleEndian(bmp, 2835, 4);
    AppendLittleEndian(bmp, 4, 4);   // colours used
    AppendLittleEndian(bmp, 0, 4);
    for (int i = 0; i < 4; ++i)
        AppendLittleEndian(bmp, quint32(i * 0x404040), 4);
    return bmp + pixels;
}

// A GIF of `width` x `height` grey stripes (Qt writes none). Its LZW data sends a clear
// code before every pixel, so codes stay 9 bits wide and no table is needed.
QByteArray Gif(int width, int height) {
    QByteArray gif("GIF89a");
    AppendLittleEndian(gif, width, 2);
    AppendLittleEndian(gif, height, 2);
    gif.append(char(0xF7)).append('\0').append('\0');  // a global table of 256 colours
    for (int i = 0; i < 256; ++i)
        gif.append(char(i)).append(char(i)).append(char(i));
    gif.append(char(0x2C));
    AppendLittleEndian(gif, 0, 4);
    AppendLittleEndian(gif, width, 2);
    AppendLittleEndian(gif, height, 2);
    gif.append('\0').append(char(8));  // no local table; 8-bit codes
    QByteArray lzw;
    quint32 bits = 0;
    int bitCount = 0;
    // Packs each 9-bit code least significant bit first and emits every full byte; the first code
    // leaves 1 bit pending, the second 2, and so on.
    const auto put = [&](int code) {
        bits |= quint32(code) << bitCount;
        for (bitCount += 9; bitCount >= 8; bitCount -= 8, bits >>= 8)
            lzw.append(char(bits & 0xFF));
    };
    // Each pixel is a clear code (256) then the index (x * 8) & 0xFF, giving vertical stripes; at
    // width 32 the last column x = 31 is 248.
    for (int p = 0; p < width * height; ++p) {
        put(256);
        put((p % width) * 8 & 0xFF);
    }
    // The end code (257) closes the data; pending bits are flushed as one last byte.
    put(257);
    if (bitCount > 0)
        lzw.append(char(bits & 0xFF));
    // The data goes out in sub-blocks of at most 255 bytes, each led by its length; a zero-length
    // block and the trailer byte close the file.
    for (qsizetype at = 0; at < lzw.size(); at += 255) {
        const QByteArray block = lzw.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    return gif.append('\0').append(char(0x3B));
}

// A little-endian TIFF whose only directory declares `width` x `height` RGB pixels.
QByteArray TiffDeclaring(quint32 width, quint32 height) {
    QByteArray tiff("II*\0", 4);
    AppendLittleEndian(tiff, 8, 4);
    // Each entry is id, type and one value; after the 8-byte header, 2-byte count, nine 12-byte
    // entries and the 4-byte next offset the directory ends at byte 122, so strip offset 200 lands
    // in the 300 zero bytes appended; width * 3 stays within 32 bits even at 1,000,000.
    const quint32 tags[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1}, {262, 3, 2},
                               {273, 4, 200},   {277, 3, 3},      {278, 4, 1}, {279, 4, width * 3}};
    AppendLittleEndian(tiff, std::size(tags), 2);
    for (const auto& tag : tags) {
        AppendLittleEndian(tiff, tag[0], 2);
        AppendLittleEndian(tiff, tag[1], 2);
        AppendLittleEndian(tiff, 1, 4);
        AppendLittleEndian(tiff, tag[2], 4);
    }
    AppendLittleEndian(tiff, 0, 4);
    return tiff + QByteArray(300, '\0');
}

// In cut-header.jpg the reason word is just the opening quotation mark, so only that the message
// quotes the file is required.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderFailureTest,
    ::testing::Values(
        BadFile{"missing.jpg", {}, "nicht gefunden"},
        BadFile{"empty.jpg", [] { return QByteArray(); }, "leer"},
        BadFile{"text.jpg", [] { return QByteArray("no picture here"); }, "kein Bild"},
        BadFile{"drawing.jpg",  // a drawing that would read another file
                [] {
                    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                                      "width='10' height='10'><image width='10' height='10' "
                                      "xlink:href='/etc/hostname'/></svg>");
                },
                "kein Bild"},
        BadFile{"cut.jpg", [] { return Cut(Encode(Pattern(64, 64), "jpeg", 90), 0.6); }, "unvollständig"},
        BadFile{"cut-progressive.jpg", [] { return Cut(Encode(Pattern(64, 64), "jpeg", 90, true), 0.6); },
                "unvollständig"},
        BadFile{"cut-header.jpg", [] { return Cut(Encode(Pattern(64, 64), "jpeg", 90), 0.05); }, "„"},
        // Whole and valid, only beyond libjpeg as Debian builds it: said so, not "beschädigt".
        BadFile{"twelve-bit.jpg", [] { return TwelveBitJpeg(); }, "ist ein JPEG mit 12 Bit je Farbwert"},
        BadFile{"cut.png", [] { return Cut(Encode(Pattern(64, 64), "png"), 0.6); }, "beschädigt"},
        BadFile{"cut.tif", [] { return Cut(Encode(Pattern(64, 64), "tiff"), 0.6); }, "beschädigt"},
        BadFile{"cut.webp", [] { return Cut(Encode(Pattern(64, 64), "webp", 90), 0.6); }, "beschädigt"},
        // Qt reads a cut-off BMP as complete, leaving the missing rows blank.
        BadFile{"cut.bmp", [] { return Cut(Encode(Pattern(64, 64), "bmp"), 0.6); }, "unvollständig"},
        BadFile{"cut-rle.bmp", [] { return Cut(RleBmp(64, 64, true), 0.6); }, "unvollständig"},
        // A header whose row size times height overflows 64 bits is not taken as complete.
        BadFile{"huge.bmp",
                [] {
                    // Starts from a valid 8 x 8 BMP so that only the header's declared size is
                    // implausible.
                    QByteArray bmp = Encode(Pattern(8, 8), "bmp");
                    // Width and height each get the bytes ff ff ff 7f, read little-endian as
                    // 0x7FFFFFFF.
                    for (int offset : {18, 22})  // width, height
                        for (int i = 0; i < 4; ++i)
                            bmp[offset + i] = char(i == 3 ? 0x7f : 0xff);
                    // Offset 28 holds bits per pixel, set to 32 so each row takes four bytes a
                    // pixel.
                    bmp[28] = char(32);
                    return bmp;
                },
                "unvollständig"},
        // A watermark may be a GIF; Qt fills a cut-off one with its background.
        BadFile{"cut.gif", [] { return Cut(Gif(32, 32), 0.6); }, "unvollständig"},
        // Declaring more rows than stored: libtiff only warns and invents the rest.
        BadFile{"rows-480.tif", [] { return WithTiffTag(Encode(Pattern(320, 240), "tiff"), 257, 480); }, "beschädigt"},
        BadFile{"rows-241.tif", [] { return WithTiffTag(Encode(Pattern(320, 240), "tiff"), 257, 241); }, "beschädigt"},
        BadFile{"rows-100000.tif", [] { return WithTiffTag(Encode(Pattern(320, 240), "tiff"), 257, 100000); },
                "beschädigt"},
        // One strip said to hold all the rows: only decoding can tell.
        BadFile{"rows-480-jpeg.tif",
                [] { return WithTiffTag(WithTiffTag(JpegCompressedTiff(Pattern(320, 240)), 257, 480), 278, 480); },
                "beschädigt"},
        BadFile{"rows-480-lzw.tif",
                [] {
                    // An LZW-compressed TIFF of 240 rows whose directory then declares 480.
                    QByteArray lzw;
                    QBuffer buffer(&lzw);
                    buffer.open(QIODevice::WriteOnly);
                    QImageWriter writer(&buffer, "tiff");
                    writer.setCompression(1);
                    writer.write(Pattern(320, 240));
                    return WithTiffTag(lzw, 257, 480);
                },
                "beschädigt"},
        // Whole megapixels, not "1e+06".
        BadFile{"bomb.tif", [] { return TiffDeclaring(1'000'000, 1'000'000); }, "(1000000 Megapixel)"},
        BadFile{"bomb.png", [] { return PngDeclaring(50000, 50000); }, "zu groß"},
        BadFile{"bomb-named.jpg", [] { return PngDeclaring(50000, 50000); }, "zu groß"}),
    [](const auto& test) {
        // Non-alphanumeric characters, as in "cut-rle.bmp", become underscores, since test names
        // allow only letters, digits and underscores.
        std::string name = test.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The checks against declared rows must not refuse whole files: several strips, one
// compressed strip, JPEG inside TIFF, and a tag libtiff does not know (it warns about
// that while reading the directory, which is no damage).
TEST_F(ReaderTest, WholeTiffsRead) {
    const QImage noise = Pattern(320, 240);
    QByteArray lzw;
    QBuffer buffer(&lzw);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1);
    ASSERT_TRUE(writer.write(noise));
    // Exiv2 rewrites the file with a Make entry and the unknown tag 0xfe55.
    const QByteArray withUnknownTag = EditMetadata(Encode(noise, "tiff"), [](Exiv2::Image& image) {
        Exiv2::ExifData exif = image.exifData();
        exif["Exif.Image.Make"] = "Test";
        exif["Exif.Image.0xfe55"] = uint16_t(7);
        image.setExifData(exif);
    });
    // JPEG inside TIFF is lossy and gets a tolerance of 80; the other three must match the checked
    // pixel exactly.
    const struct {
        const char* name;
        QByteArray bytes;
        int tolerance;
    } files[] = {{"strips.tif", Encode(noise, "tiff"), 0},
                 {"lzw.tif", lzw, 0},
                 {"jpeg.tif", JpegCompressedTiff(noise), 80},
                 {"unknown-tag.tif", withUnknownTag, 0}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const LoadedImage loaded = ReadImage(Write(QString::fromLatin1(file.name), file.bytes));
        ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
        ASSERT_EQ(loaded.image.size(), noise.size());
        // The last pixel (319, 239) is checked, so a reader that stopped early or invented the
        // final rows would show there.
        EXPECT_TRUE(Near(loaded.image.pixel(319, 239), noise.pixel(319, 239), file.tolerance));
    }
}

// Whether libtiff refuses such a file or invents its missing rows depends on its version
// (Debian's security updates changed it): the structure check must find them by itself.
TEST(TiffCompletenessTest, FindsMoreRowsDeclaredThanStored) {
    const QByteArray whole = Encode(Pattern(320, 240), "tiff");
    const struct {
        QByteArray bytes;
        bool storesAllRows;
    } cases[] = {{whole, true},
                 {WithTiffTag(whole, 257, 480), false},
                 {WithTiffTag(whole, 257, 241), false},
                 {WithTiffTag(whole, 257, 100000), false},
                 {WithTiffTag(WithTiffTag(whole, 257, 480), 278, 480), false},  // strips too short for their rows
                 {JpegCompressedTiff(Pattern(320, 240)), true}};
    // Each case is wrapped in a read-only QBuffer, so TiffStoresAllRows decides from the structure
    // without any decoder.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QByteArray bytes = cases[i].bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(detail::TiffStoresAllRows(buffer), cases[i].storesAllRows);
    }
}

TEST_F(ReaderTest, BmpAndGifWithAllTheirPixelDataRead) {
    const QImage noise = Pattern(61, 7);  // rows padded to four bytes
    const LoadedImage plain = ReadImage(Write(QStringLiteral("plain.bmp"), Encode(noise, "bmp")));
    ASSERT_TRUE(plain.result) << plain.result.message.toStdString();
    // BMP is lossless, so the bottom-right pixel must match exactly.
    EXPECT_EQ(plain.image.pixel(60, 6), noise.pixel(60, 6));
    const LoadedImage gif = ReadImage(Write(QStringLiteral("stripes.gif"), Gif(32, 32)));
    ASSERT_TRUE(gif.result) << gif.result.message.toStdString();
    // The GIF's last column is grey 31 * 8 = 248.
    EXPECT_EQ(qGray(gif.image.pixel(31, 31)), 248);
    for (const bool endCode : {true, false}) {  // some writers leave the end code out
        SCOPED_TRACE(endCode);
        // With and without the end-of-bitmap code the RLE file must read as a complete 16 x 8.
        const LoadedImage rle = ReadImage(Write(QStringLiteral("rle.bmp"), RleBmp(16, 8, endCode)));
        ASSERT_TRUE(rle.result) << rle.result.message.toStdString();
        EXPECT_EQ(rle.image.size(), QSize(16, 8));
    }
}

TEST_F(ReaderTest, ANameThatIsNotUtf8SaysSoInsteadOfNotFound) {
    // Bytes 0xFF and 0xFE never occur in UTF-8, so the name cannot round-trip through a QString.
    const QByteArray rawName = QFile::encodeName(dir_.path()) + "/bad\xFF\xFEname.jpg";
    QFile raw;
    // Created through fopen with the raw bytes, since a QString path could not reach this name.
    ASSERT_TRUE(raw.open(::fopen(rawName.constData(), "wb"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    raw.write(Encode(Quadrants(), "jpeg"));
    raw.close();
    const LoadedImage loaded = ReadImage(QFile::decodeName(rawName));  // as a folder listing or argv gives it
    ::unlink(rawName.constData());  // QTemporaryDir could not name it either
    // The message must mention UTF-8 and still show the readable tail of the name.
    EXPECT_FALSE(loaded.result);
    EXPECT_TRUE(loaded.result.message.contains(QStringLiteral("UTF-8"))) << loaded.result.message.toStdString();
    EXPECT_TRUE(loaded.result.message.contains(QStringLiteral("name.jpg"))) << loaded.result.message.toStdString();
}

TEST_F(ReaderTest, AFolderOrAPipeIsNoPhoto) {
    // A folder named like a photo must be refused with "Ordner" in the message.
    QDir(dir_.path()).mkdir(QStringLiteral("folder.jpg"));
    const LoadedImage folder = ReadImage(Path(QStringLiteral("folder.jpg")));
    EXPECT_FALSE(folder.result);
    EXPECT_TRUE(folder.result.message.contains(QStringLiteral("Ordner")));

    const QByteArray pipe = QFile::encodeName(Path(QStringLiteral("pipe.jpg")));
    // Opening a named pipe for reading waits for a writer, and none comes, so the reader must
    // refuse without hanging.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    const LoadedImage fifo = ReadImage(Path(QStringLiteral("pipe.jpg")));  // must not block
    EXPECT_FALSE(fifo.result);
}

TEST_F(ReaderTest, AnUnreadableFileSaysSo) {
    const QString path = Write(QStringLiteral("secret.jpg"), Encode(Quadrants(), "jpeg"));
    // Only owner-write leaves the file unreadable; if the process can still open it, permissions
    // do not apply and the test is skipped.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (QFile(path).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running as root: file permissions do not stop reading";
    const LoadedImage loaded = ReadImage(path);
    EXPECT_FALSE(loaded.result);
    EXPECT_TRUE(loaded.result.message.contains(QStringLiteral("Leseberechtigung"))) << loaded.result.message.toStdString();
}

TEST_F(ReaderTest, ThumbnailFitsTheBoundsAndIsUpright) {
    QImage stored = StoredForOrientation(Quadrants(), 6);
    const QString path = Write(QStringLiteral("t.jpg"), JpegWithOrientation(stored, 6));
    // The upright 48 x 32 picture fitted into 24 x 24 keeps its 3:2 shape, giving 24 x 16; the
    // tolerance of 40 allows for scaling.
    const LoadedImage thumb = ReadThumbnail(path, QSize(24, 24));
    ASSERT_TRUE(thumb.result) << thumb.result.message.toStdString();
    EXPECT_EQ(thumb.image.size(), QSize(24, 16));
    EXPECT_TRUE(Near(thumb.image.pixel(5, 3), qRgb(255, 0, 0), 40));
    EXPECT_TRUE(Near(thumb.image.pixel(18, 12), qRgb(255, 255, 255), 40));
}

TEST_F(ReaderTest, ThumbnailKeepsAPalettesPartialTransparency) {
    // A 200 x 100 palette image all in half-transparent red; fitted into 50 x 50 it becomes 50 x
    // 25 and must keep alpha near 128 in ARGB32.
    QImage palette(200, 100, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 128), qRgba(0, 0, 255, 255)});
    palette.fill(0);
    const LoadedImage thumb = ReadThumbnail(Write(QStringLiteral("palette.png"), Encode(palette, "png")), QSize(50, 50));
    ASSERT_TRUE(thumb.result) << thumb.result.message.toStdString();
    EXPECT_EQ(thumb.image.size(), QSize(50, 25));
    EXPECT_EQ(thumb.image.format(), QImage::Format_ARGB32);
    EXPECT_NEAR(qAlpha(thumb.image.pixel(25, 12)), 128, 2);
}

// The embedded thumbnail's size and black rows, the requested bounds, and whether the result must
// come from the embedded thumbnail.
struct ThumbnailCase {
    const char* name;
    QSize embeddedSize;
    int blackBar;  // rows of black above and below the picture in the embedded thumbnail
    QSize bounds;
    bool fromEmbedded;
};

class ReaderThumbnailTest : public ReaderTest, public ::testing::WithParamInterface<ThumbnailCase> {};

// A large enough embedded thumbnail (green) is used instead of decoding the photo (red);
// a small one is not enlarged into a blurry grid picture, and one of another shape is
// used only when the difference is a camera's black letterbox bars.
TEST_P(ReaderThumbnailTest, UsesTheEmbeddedThumbnailOnlyWhenItFits) {
    const ThumbnailCase c = GetParam();
    // The photo is red and the embedded thumbnail green, so the sampled colour shows which one was
    // used.
    QImage photo(480, 320, QImage::Format_RGB32);
    photo.fill(qRgb(255, 0, 0));
    QImage embedded(c.embeddedSize, QImage::Format_RGB32);
    embedded.fill(qRgb(0, 0, 0));
    QPainter(&embedded).fillRect(0, c.blackBar, embedded.width(), embedded.height() - 2 * c.blackBar,
                                 QColor(0, 255, 0));
    const QByteArray embeddedJpeg = Encode(embedded, "jpeg", 95);
    const QByteArray jpeg = EditMetadata(Encode(photo, "jpeg", 90), [&](Exiv2::Image& image) {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Test";
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(embeddedJpeg.constData()),
                                                embeddedJpeg.size());
        image.setExifData(exif);
    });

    const LoadedImage thumb = ReadThumbnail(Write(QStringLiteral("thumb.jpg"), jpeg), c.bounds);
    ASSERT_TRUE(thumb.result) << thumb.result.message.toStdString();
    // Whichever source is used, the result is the photo's shape fitted to the bounds, e.g. 480 x
    // 320 in 120 x 120 gives 120 x 80, and sizeInFile stays the photo size.
    EXPECT_EQ(thumb.image.size(), QSize(480, 320).scaled(c.bounds, Qt::KeepAspectRatio));
    EXPECT_EQ(thumb.sizeInFile, QSize(480, 320));
    const QRgb expected = c.fromEmbedded ? qRgb(0, 255, 0) : qRgb(255, 0, 0);
    // A sample near the top-left corner and one near the bottom middle would hit black if
    // letterbox bars were kept.
    for (const QPoint p : {QPoint(2, 2), QPoint(thumb.image.width() / 2, thumb.image.height() - 3)})
        EXPECT_TRUE(Near(thumb.image.pixel(p), expected, 40)) << p.x() << "," << p.y() << " " << std::hex
                                                              << thumb.image.pixel(p);
}

// letterboxed is 240 x 180 with 10-row bars, leaving 240 x 160, the photo's 3:2 shape; other_shape
// is 4:3 without bars; too_small would need enlarging 240 x 160 to 360 x 240.
INSTANTIATE_TEST_SUITE_P(Cases, ReaderThumbnailTest,
                         ::testing::Values(ThumbnailCase{"large_enough", {240, 160}, 0, {120, 120}, true},
                                           ThumbnailCase{"too_small", {240, 160}, 0, {360, 360}, false},
                                           ThumbnailCase{"letterboxed", {240, 180}, 10, {120, 120}, true},
                                           ThumbnailCase{"other_shape", {240, 180}, 0, {120, 120}, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// An oversized, a junk and a missing file each yield a failed result; their messages are not
// checked.
TEST_F(ReaderTest, ThumbnailOfBadFilesFailsQuietly) {
    EXPECT_FALSE(ReadThumbnail(Write(QStringLiteral("bomb.png"), PngDeclaring(50000, 50000)), QSize(100, 100)).result);
    EXPECT_FALSE(ReadThumbnail(Write(QStringLiteral("junk.jpg"), QByteArray(100, '\xFF')), QSize(100, 100)).result);
    EXPECT_FALSE(ReadThumbnail(Path(QStringLiteral("missing.jpg")), QSize(100, 100)).result);
}

}  // namespace
}  // namespace bildsiegel::imaging
