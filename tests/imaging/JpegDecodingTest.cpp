// JPEG photographs decoded and encoded through libjpeg-turbo: the same pixels Qt's reader
// gives for every intact file, a refusal for every damaged one that Qt would have passed
// on with grey rows, and the same bytes Qt's writer gives.

#include "Fixtures.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"
#include "imaging/JpegEncoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

namespace bildsiegel::imaging {
namespace {

using namespace testing;

// Smooth gradients with some texture, so that every block has detail and chroma.
QImage Photo(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb((x * 255 / w + (x * y) % 7) & 255, (y * 255 / h + (x + y) % 5) & 255,
                          ((x + y) * 127 / (w + h) + 60 + x % 3) & 255);
    }
    return image;
}

QImage DecodedByQt(const QByteArray& bytes, QSize scaledSize = {}) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Where the first segment whose marker `wanted` accepts starts, walking the header's
// segments (a byte pattern search could land inside an Exif thumbnail).
qsizetype SegmentAt(const QByteArray& jpeg, const std::function<bool(uchar)>& wanted) {
    for (qsizetype at = 2; at + 4 <= jpeg.size(); at += 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3])))
        if (wanted(uchar(jpeg[at + 1])))
            return at;
    return -1;
}

// Where the first scan's entropy-coded data begins.
qsizetype ScanDataStart(const QByteArray& jpeg) {
    const qsizetype sos = SegmentAt(jpeg, [](uchar marker) { return marker == 0xDA; });
    return sos + 2 + ((uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]));
}

QByteArray WithFrameSize(QByteArray jpeg, int width, int height) {
    const qsizetype sof = SegmentAt(jpeg, [](uchar marker) { return marker == 0xC0 || marker == 0xC2; });
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

// The entropy-coded data cut off, the end-of-image marker still in place: what a copy
// that stopped early and a repair tool leave behind.
QByteArray CutWithEndMarker(const QByteArray& jpeg, double keepOfScan) {
    const qsizetype start = ScanDataStart(jpeg);
    return jpeg.left(start + qsizetype((jpeg.size() - 2 - start) * keepOfScan)) + QByteArray("\xFF\xD9", 2);
}

QByteArray WithNoiseInScan(QByteArray jpeg, int count) {
    const qsizetype start = ScanDataStart(jpeg);
    const qsizetype at = start + (jpeg.size() - start) / 2;
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i)
        jpeg[at + i] = char(random.bounded(256));
    return jpeg;
}

// The restart marker nearest the middle of the first scan.
qsizetype MiddleRestartMarker(const QByteArray& jpeg) {
    const qsizetype start = ScanDataStart(jpeg);
    for (qsizetype at = start + (jpeg.size() - start) / 2; at + 1 < jpeg.size(); ++at)
        if (uchar(jpeg[at]) == 0xFF && (uchar(jpeg[at + 1]) & 0xF8) == 0xD0)
            return at;
    return -1;
}

QByteArray RestartFile() {
    return EncodeWithLibjpeg(Photo(300, 200), {JpegRecipe::Model::YCbCr, false, false, 1});
}

// Bytes that belong to no segment between two header segments. libjpeg warns, but the
// pixels are whole, and viewers show the photo.
QByteArray WithJunkAfterFirstSegment(const QByteArray& jpeg) {
    const qsizetype segmentEnd = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.left(segmentEnd) + QByteArray("junk", 4) + jpeg.mid(segmentEnd);
}

class JpegDecodingTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes) const {
        WriteBytes(dir_.filePath(name), bytes);
        return dir_.filePath(name);
    }
    QTemporaryDir dir_;
};

struct IntactCase {
    const char* name;
    std::function<QByteArray()> bytes;
};

class JpegIntactTest : public JpegDecodingTest, public ::testing::WithParamInterface<IntactCase> {};

TEST_P(JpegIntactTest, GivesExactlyQtsPixels) {
    const QByteArray bytes = GetParam().bytes();
    const QImage expected = DecodedByQt(bytes);
    ASSERT_FALSE(expected.isNull());

    const LoadedImage loaded = ReadImage(Write(QStringLiteral("intact.jpg"), bytes));
    ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
    EXPECT_EQ(loaded.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(loaded.sizeInFile, expected.size());
    ASSERT_EQ(loaded.image.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        ASSERT_EQ(0, std::memcmp(loaded.image.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4))
            << "row " << y;
}

using Model = JpegRecipe::Model;

INSTANTIATE_TEST_SUITE_P(
    Files, JpegIntactTest,
    ::testing::Values(
        // Odd sizes: partial blocks at the right and bottom edges.
        IntactCase{"baseline", [] { return Encode(Photo(61, 37), "jpeg", 90); }},
        IntactCase{"progressive", [] { return Encode(Photo(61, 37), "jpeg", 90, true); }},
        IntactCase{"grey", [] { return Encode(Photo(61, 37).convertToFormat(QImage::Format_Grayscale8), "jpeg", 90); }},
        IntactCase{"rgb_model", [] { return EncodeWithLibjpeg(Photo(61, 37), {Model::Rgb}); }},
        IntactCase{"full_chroma_progressive",
                   [] { return EncodeWithLibjpeg(Photo(61, 37), {Model::YCbCr, true, false, 0, true}); }},
        IntactCase{"arithmetic", [] { return EncodeWithLibjpeg(Photo(61, 37), {Model::YCbCr, false, true}); }},
        IntactCase{"restart_markers", [] { return EncodeWithLibjpeg(Photo(61, 37), {Model::YCbCr, false, false, 1}); }},
        IntactCase{"grey_restart_markers",
                   [] { return EncodeWithLibjpeg(Photo(61, 37), {Model::Grey, false, false, 1}); }},
        IntactCase{"junk_between_header_segments",
                   [] { return WithJunkAfterFirstSegment(Encode(Photo(61, 37), "jpeg", 90)); }}),
    [](const auto& test) { return std::string(test.param.name); });

struct DamagedCase {
    const char* name;
    std::function<QByteArray()> bytes;
    bool thumbnailShowsThePart;  // warnings only: a thumbnail still shows what decoded
};

class JpegDamagedTest : public JpegDecodingTest, public ::testing::WithParamInterface<DamagedCase> {};

// Every one of these decodes with Qt's reader into an image with grey or garbled rows.
TEST_P(JpegDamagedTest, IsRefusedWithAMessageNamingTheFile) {
    const DamagedCase c = GetParam();
    const QString path = Write(QStringLiteral("damaged-%1.jpg").arg(QLatin1String(c.name)), c.bytes());

    const LoadedImage loaded = ReadImage(path);
    EXPECT_FALSE(loaded.result);
    EXPECT_TRUE(loaded.image.isNull());
    EXPECT_TRUE(loaded.result.message.contains(QStringLiteral("damaged-%1.jpg").arg(QLatin1String(c.name))))
        << loaded.result.message.toStdString();
    EXPECT_TRUE(loaded.result.message.contains(QStringLiteral("beschädigt oder unvollständig")))
        << loaded.result.message.toStdString();

    const LoadedImage thumb = ReadThumbnail(path, QSize(40, 40));
    if (c.thumbnailShowsThePart) {
        ASSERT_TRUE(thumb.result) << thumb.result.message.toStdString();
        EXPECT_FALSE(thumb.image.isNull());
    } else {
        EXPECT_EQ(bool(thumb.result), !thumb.image.isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, JpegDamagedTest,
    ::testing::Values(
        DamagedCase{"frame_larger_than_data", [] { return WithFrameSize(Encode(Photo(300, 200), "jpeg", 90), 600, 400); },
                    true},
        DamagedCase{"cut_with_end_marker", [] { return CutWithEndMarker(Encode(Photo(300, 200), "jpeg", 90), 0.6); },
                    true},
        DamagedCase{"progressive_cut_with_end_marker",
                    [] { return CutWithEndMarker(Encode(Photo(300, 200), "jpeg", 90, true), 0.6); }, true},
        DamagedCase{"cut_right_after_header",
                    [] {
                        const QByteArray jpeg = Encode(Photo(300, 200), "jpeg", 90);
                        return jpeg.left(ScanDataStart(jpeg));
                    },
                    false},
        // JPEG has no checksum: random bytes are found when the blocks they garble no
        // longer add up to the scan's length, as here, not always.
        DamagedCase{"noise_in_scan", [] { return WithNoiseInScan(Encode(Photo(300, 200), "jpeg", 90), 48); }, false},
        DamagedCase{"noise_over_restart_marker",
                    [] {
                        QByteArray jpeg = RestartFile();
                        const qsizetype marker = MiddleRestartMarker(jpeg);
                        QRandomGenerator random(7);
                        for (qsizetype i = marker - 8; i < marker + 8; ++i)
                            jpeg[i] = char(random.bounded(256));
                        return jpeg;
                    },
                    false},
        // Left over by the interval's last block, but already past when libjpeg meets
        // the marker: libjpeg itself says nothing about these.
        DamagedCase{"bytes_before_restart_marker",
                    [] {
                        const QByteArray jpeg = RestartFile();
                        return QByteArray(jpeg).insert(MiddleRestartMarker(jpeg), QByteArray("\x12\x34\x56", 3));
                    },
                    true}),
    [](const auto& test) { return std::string(test.param.name); });

struct ThumbnailCase {
    const char* name;
    QSize bounds;
};

class JpegThumbnailTest : public JpegDecodingTest, public ::testing::WithParamInterface<ThumbnailCase> {};

// The reduced decode (1/1 to 1/8, fast IDCT) ends at the exact size and looks like
// Qt's scaled decode.
TEST_P(JpegThumbnailTest, HasTheFittedSizeAndQtsColours) {
    const QByteArray bytes = Encode(Photo(1000, 700), "jpeg", 90);
    const QSize wanted = QSize(1000, 700).scaled(GetParam().bounds, Qt::KeepAspectRatio);
    const QImage expected = DecodedByQt(bytes, wanted);

    const LoadedImage thumb = ReadThumbnail(Write(QStringLiteral("thumb.jpg"), bytes), GetParam().bounds);
    ASSERT_TRUE(thumb.result) << thumb.result.message.toStdString();
    EXPECT_EQ(thumb.sizeInFile, QSize(1000, 700));
    ASSERT_EQ(thumb.image.size(), wanted);
    for (int y = 1; y < wanted.height() - 1; y += 3)
        for (int x = 1; x < wanted.width() - 1; x += 3)
            ASSERT_TRUE(Near(thumb.image.pixel(x, y), expected.pixel(x, y), 10))
                << x << "," << y << std::hex << " " << thumb.image.pixel(x, y) << " vs " << expected.pixel(x, y);
}

INSTANTIATE_TEST_SUITE_P(Bounds, JpegThumbnailTest,
                         ::testing::Values(ThumbnailCase{"eighth", {40, 40}}, ThumbnailCase{"quarter", {130, 130}},
                                           ThumbnailCase{"half", {400, 400}}, ThumbnailCase{"full", {900, 900}}),
                         [](const auto& test) { return std::string(test.param.name); });

struct ReducedCase {
    const char* name;
    int orientation;
    int longestSide;
    QSize decoded;  // upright
};

class JpegReducedTest : public JpegDecodingTest, public ::testing::WithParamInterface<ReducedCase> {};

// A photograph wanted with a shorter longest side comes back at half size when that keeps
// it at least that long, never smaller, upright, and still names its own size.
TEST_P(JpegReducedTest, StopsAtTheWantedLongestSide) {
    const ReducedCase& c = GetParam();
    QByteArray bytes = Encode(StoredForOrientation(Photo(401, 301), c.orientation), "jpeg", 90);
    if (c.orientation != 1)
        bytes = EditMetadata(bytes, [&c](Exiv2::Image& image) {
            Exiv2::ExifData exif;
            exif["Exif.Image.Orientation"] = uint16_t(c.orientation);
            image.setExifData(exif);
        });
    const LoadedImage loaded = ReadImage(Write(QStringLiteral("reduced.jpg"), bytes), c.longestSide);
    ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
    EXPECT_EQ(loaded.uprightSize, QSize(401, 301));
    EXPECT_EQ(loaded.image.size(), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, JpegReducedTest,
    ::testing::Values(ReducedCase{"half", 1, 150, {201, 151}}, ReducedCase{"exactly_half", 1, 201, {201, 151}},
                      ReducedCase{"just_above_half", 1, 202, {401, 301}}, ReducedCase{"never_below_half", 1, 25, {201, 151}},
                      ReducedCase{"turned", 6, 150, {201, 151}}, ReducedCase{"not_asked", 1, 0, {401, 301}},
                      ReducedCase{"beyond_the_photo", 1, 1000, {401, 301}}),
    [](const auto& test) { return std::string(test.param.name); });

struct EncodeCase {
    const char* name;
    std::function<QImage()> image;
};

class JpegEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// Byte for byte what Qt's writer makes at the same quality: header, density, comments,
// profile, sampling and coefficients.
TEST_P(JpegEncodeTest, WritesQtsBytes) {
    const QImage image = GetParam().image();
    const std::optional<QByteArray> ours = detail::EncodeJpeg(image, {kJpegQuality, {}});
    ASSERT_TRUE(ours.has_value());
    const QByteArray qts = Encode(image, "jpeg", kJpegQuality);
    EXPECT_EQ(ours->size(), qts.size());
    EXPECT_TRUE(*ours == qts);
}

QImage Dressed(QImage image) {
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    image.setText(QStringLiteral("Title"), QStringLiteral("Möwe am Strand"));
    image.setText(QStringLiteral("Author"), QStringLiteral("K. Muster"));
    image.setDotsPerMeterX(11811);  // 300 per inch
    image.setDotsPerMeterY(11811);
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Images, JpegEncodeTest,
    ::testing::Values(EncodeCase{"plain", [] { return Photo(61, 37); }},
                      EncodeCase{"profile_texts_density", [] { return Dressed(Photo(97, 64)); }},
                      EncodeCase{"per_centimetre",
                                 [] {
                                     QImage image = Photo(16, 16);
                                     image.setDotsPerMeterX(5000);
                                     image.setDotsPerMeterY(7000);
                                     return image;
                                 }},
                      EncodeCase{"alpha_ignored",
                                 [] {
                                     QImage image = Photo(33, 20).convertToFormat(QImage::Format_ARGB32);
                                     for (int y = 0; y < image.height(); ++y)
                                         for (int x = 0; x < image.width(); x += 2)
                                             image.setPixel(x, y, image.pixel(x, y) & 0x40FFFFFF);
                                     return image;
                                 }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace bildsiegel::imaging
