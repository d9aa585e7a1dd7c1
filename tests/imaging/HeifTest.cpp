// HEIC and AVIF photographs: read upright with their alpha and profile, refused when cut
// off or too large, and written back with size, orientation, tags and profile.

#include "Fixtures.h"
#include "imaging/HeifCodec.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <QColorSpace>
#include <QTemporaryDir>

#include <memory>

namespace bildsiegel::imaging {
namespace {

using namespace testing;

struct HeifRecipe {
    const char* format = "heif";  // or "avif"
    bool alpha = false;
    int orientation = 1;          // Exif meaning, written as the file's irot/imir
    bool exif = false;            // an Exif block naming the artist
    QByteArray icc = {};          // written as the file's profile when not empty
    int nclxPrimaries = 0;        // else an nclx description with these primaries, sRGB curve
    int bitDepth = 8;             // 10: coded as 10-bit HEVC (Main 10), as newer phones write
};

// Encodes a little-endian Exif block with the artist, orientation 1 and a PixelXDimension of 4032;
// the round trip later expects that width to become 96, the width actually written.
QByteArray ExifNamingArtist(const char* artist) {
    Exiv2::ExifData exif;
    exif["Exif.Image.Artist"] = std::string(artist);
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(4032);  // as the phone stored it
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

// A HEIF or AVIF file made with libheif directly, so the reader is not tested against
// the program's own writer alone. `upright` is what a viewer must show.
QByteArray MakeHeif(const QImage& upright, const HeifRecipe& recipe) {
    // Converting to RGBA8888 or RGB888 gives bytes in R, G, B(, A) order, matching libheif's
    // interleaved chroma, so 8-bit rows can be copied as they are.
    const QImage stored = StoredForOrientation(upright, recipe.orientation)
                              .convertToFormat(recipe.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // AVIF gets the AV1 encoder and anything else HEVC; callers in the read test skip formats
    // libheif cannot write before calling this.
    heif_context_get_encoder_for_format(
        context, QByteArray(recipe.format) == "avif" ? heif_compression_AV1 : heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    const bool deep = recipe.bitDepth > 8;
    // Deeper than 8 bits uses the 16-bit little-endian interleaved layouts: two bytes per sample,
    // low byte first.
    const heif_chroma chroma = deep ? (recipe.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (recipe.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB, chroma, &image);
    heif_image_add_plane(image, heif_channel_interleaved, stored.width(), stored.height(), recipe.bitDepth);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Samples per row, not bytes; for 8-bit they are the same, and the plane's stride may be wider
    // than this.
    const size_t rowSamples = size_t(stored.width()) * (recipe.alpha ? 4 : 3);
    for (int y = 0; y < stored.height(); ++y) {
        const uchar* row = stored.constScanLine(y);
        if (!deep) {
            std::memcpy(plane + y * stride, row, rowSamples);
            continue;
        }
        // v * 1023 / 255, rounded: the 10-bit number a camera would store for the 8-bit v.
        for (size_t i = 0; i < rowSamples; ++i) {
            // For v = 200 at 10 bits: (200 * 1023 + 127) / 255 = 204727 / 255 = 802, which is
            // 802.35 rounded. The low byte is stored first, then the high byte, at twice the
            // sample index.
            const unsigned wide = (unsigned(row[i]) * ((1u << recipe.bitDepth) - 1) + 127) / 255;
            plane[y * stride + 2 * i] = uint8_t(wide & 0xFF);
            plane[y * stride + 2 * i + 1] = uint8_t(wide >> 8);
        }
    }
    // "prof" marks the bytes as a raw ICC profile rather than an nclx description.
    if (!recipe.icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", recipe.icc.constData(), size_t(recipe.icc.size()));
    if (recipe.nclxPrimaries != 0) {
        heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
        heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(recipe.nclxPrimaries));
        heif_nclx_color_profile_set_transfer_characteristics(nclx, 13);
        heif_nclx_color_profile_set_matrix_coefficients(nclx, 6);
        heif_image_set_nclx_color_profile(image, nclx);
        heif_nclx_color_profile_free(nclx);
    }
    heif_encoding_options* options = heif_encoding_options_alloc();
    // libheif turns this Exif orientation into the file's rotation and mirror, so the stored
    // pixels plus that transform show `upright`.
    options->image_orientation = heif_orientation(recipe.orientation);
    // Keeps libheif from writing an nclx box unless the recipe asks for one, so a file's colour
    // description is only what the recipe sets.
    options->macOS_compatibility_workaround_no_nclx_profile = recipe.nclxPrimaries != 0 ? 0 : 1;
    heif_image_handle* handle = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT needs a function returning void and this
    // one returns the bytes.
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, &handle).code, heif_error_Ok);
    EXPECT_EQ(heif_image_handle_get_luma_bits_per_pixel(handle), recipe.bitDepth);
    // Exif is attached to the encoded image's handle, so it can only be added after encoding.
    if (recipe.exif) {
        const QByteArray exif = ExifNamingArtist("Erika Mustermann");
        heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size()));
    }
    QByteArray bytes;
    // Version-1 writer whose capture-free lambda converts to a function pointer; it appends each
    // chunk to the QByteArray passed as the user data below.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* sink) {
                           static_cast<QByteArray*>(sink)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context, &writer, &bytes);
    // Everything allocated above is released after writing, the context last.
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

// Flat quadrants large enough that 4:2:0 chroma and the codec leave their middles exact
// within a few levels; the alpha variant fades the top half.
QImage KnownPixels(bool alpha) {
    // Each 48 x 32 quadrant becomes 48 x 32 at 96 x 64. For the alpha variant, the top 32 rows
    // keep their colour and get alpha 96.
    QImage image = Quadrants().scaled(96, 64).convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (alpha)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 96; ++x)
                image.setPixel(x, y, (image.pixel(x, y) & 0x00FFFFFF) | (96u << 24));
    return image;
}

// Quadrants in mid tones, for the 10-bit file: with only 0 and 255 a reader that took the
// low byte of each 16-bit sample would pass as well as one that scales 10 bits to 8.
QImage MidTonePixels() {
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 30));
    const QRgb others[] = {qRgb(40, 160, 90), qRgb(90, 70, 210), qRgb(128, 128, 128)};
    // Top-left keeps (200, 60, 30). Top-right gets index 0, bottom-left index 1 and bottom-right
    // index 1 + 1 = 2, the mid grey.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            if (x >= 48 || y >= 32)
                image.setPixel(x, y, others[(y >= 32 ? 1 : 0) + (x >= 48 && y >= 32 ? 1 : 0)]);
    return image;
}

// The middle of each quadrant, where the codec's blur at the edges does not reach.
void ExpectQuadrants(const QImage& read, const QImage& expected, int tolerance) {
    ASSERT_EQ(read.size(), expected.size());
    // The centres of the four 48 x 32 quadrants of a 96 x 64 image. Colour goes through Near, and
    // alpha is compared on its own with the same tolerance.
    for (const QPoint at : {QPoint(24, 16), QPoint(72, 16), QPoint(24, 48), QPoint(72, 48)}) {
        EXPECT_TRUE(Near(read.pixel(at), expected.pixel(at), tolerance))
            << "at " << at.x() << "," << at.y() << ": " << std::hex << read.pixel(at) << " vs " << expected.pixel(at);
        EXPECT_NEAR(qAlpha(read.pixel(at)), qAlpha(expected.pixel(at)), tolerance);
    }
}

struct ReadCase {
    const char* name;
    HeifRecipe recipe;
};

class HeifReadTest : public ::testing::TestWithParam<ReadCase> {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Each test gets its own temporary folder, removed with the fixture.
    QTemporaryDir dir_;
};

TEST_P(HeifReadTest, ReadsUprightWithAlphaAndProfile) {
    const HeifRecipe& recipe = GetParam().recipe;
    // The writer is needed too, because MakeHeif builds the input file with libheif's encoder.
    if (!detail::HeifCanRead(recipe.format) || !detail::HeifCanWrite(recipe.format))
        GTEST_SKIP() << "libheif lacks a codec for " << recipe.format;
    // The 10-bit case uses the opaque mid tones, so its recipe must not ask for alpha.
    const QImage upright = recipe.bitDepth > 8 ? MidTonePixels() : KnownPixels(recipe.alpha);
    const QString suffix = QByteArray(recipe.format) == "avif" ? QStringLiteral(".avif") : QStringLiteral(".heic");
    const QString path = Path(QStringLiteral("in") + suffix);
    WriteBytes(path, MakeHeif(upright, recipe));

    const LoadedImage loaded = ReadImage(path);
    ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
    // The reader delivers 32-bit pixels either way: ARGB32 only when the file has alpha.
    EXPECT_EQ(loaded.image.format(), recipe.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    ExpectQuadrants(loaded.image, upright, 8);
    if (!recipe.icc.isEmpty()) {
        EXPECT_EQ(loaded.image.colorSpace(), QColorSpace::fromIccProfile(recipe.icc));
    }

    // The grid's thumbnail: same orientation, reduced.
    const LoadedImage thumb = ReadThumbnail(path, QSize(48, 48));
    ASSERT_TRUE(thumb.result) << thumb.result.message.toStdString();
    // 96 x 64 fitted into 48 x 48 keeps its 3:2 shape as 48 x 32. Thumbnail pixel (36, 24) is
    // image pixel (72, 48) at half scale, the bottom-right quadrant's centre, so a wrong
    // orientation would show there.
    EXPECT_EQ(thumb.image.size(), QSize(48, 32));
    EXPECT_TRUE(Near(thumb.image.pixel(36, 24), upright.pixel(72, 48), 12));
}

// Recipes are filled in field order: format, alpha, orientation, exif, icc, nclx primaries, bit
// depth; "TenBit" spells out the defaults up to bitDepth 10. The lambda turns each case name into
// the test name.
INSTANTIATE_TEST_SUITE_P(
    Inputs, HeifReadTest,
    ::testing::Values(ReadCase{"Opaque", {}}, ReadCase{"Alpha", {"heif", true}},
                      ReadCase{"RotatedByFile", {"heif", false, 6}}, ReadCase{"MirroredAndRotated", {"heif", false, 7}},
                      ReadCase{"AdobeRgbProfile", {"heif", false, 1, true, QColorSpace(QColorSpace::AdobeRgb).iccProfile()}},
                      ReadCase{"TenBit", {"heif", false, 1, false, {}, 0, 10}},
                      ReadCase{"Avif", {"avif"}}, ReadCase{"AvifAlphaRotated", {"avif", true, 8}}),
    [](const ::testing::TestParamInfo<ReadCase>& test) { return std::string(test.param.name); });

class HeifFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(HeifFileTest, OfferedWhereLibheifCanReadAndWrite) {
    // A HEIF extension is offered exactly when libheif can both read and write that format.
    EXPECT_EQ(IsSupportedImageName(QStringLiteral("IMG_0001.HEIC")), detail::HeifCanRead("heif") && detail::HeifCanWrite("heif"));
    EXPECT_EQ(IsSupportedImageName(QStringLiteral("a.avif")), detail::HeifCanRead("avif") && detail::HeifCanWrite("avif"));
    EXPECT_TRUE(OpenImageDialogFilter().contains(QStringLiteral("*.heic")));
}

TEST_F(HeifFileTest, DamagedAndOversizedFilesAreRefusedInGerman) {
    const QByteArray whole = MakeHeif(KnownPixels(false), {});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* words;
    };
    QByteArray oversized = whole;
    // The image's declared size (ispe): 20000 x 20000 is 400 MP, above the limit.
    const qsizetype ispe = oversized.indexOf("ispe");
    ASSERT_GT(ispe, 0);
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = ispe + 8 + 4 * i;
        oversized[at] = 0; oversized[at + 1] = 0; oversized[at + 2] = char(0x4E); oversized[at + 3] = char(0x20);
    }
    QByteArray scrambled = whole;
    // Every third byte of the last 200 is inverted, damaging the coded data without touching the
    // header.
    for (qsizetype i = scrambled.size() - 200; i < scrambled.size(); i += 3)
        scrambled[i] = char(~scrambled[i]);
    const Case cases[] = {
        {"cut.heic", whole.left(whole.size() * 2 / 3), "beschädigt"},
        {"header-only.heic", whole.left(300), "beschädigt"},
        {"huge.heic", oversized, "zu groß"},
        {"named-jpg.jpg", whole.left(whole.size() / 2), "beschädigt"},  // told by content, not name
    };
    for (const Case& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name));
        WriteBytes(path, c.bytes);
        const LoadedImage loaded = ReadImage(path);
        EXPECT_FALSE(loaded.result) << c.name;
        EXPECT_TRUE(loaded.image.isNull()) << c.name;
        EXPECT_TRUE(loaded.result.message.contains(QString::fromUtf8(c.words))) << c.name << ": "
                                                                                 << loaded.result.message.toStdString();
        // The message must also name the file it refers to.
        EXPECT_TRUE(loaded.result.message.contains(QString::fromLatin1(c.name))) << c.name;
        // The thumbnail path must refuse the same files as the full read.
        EXPECT_FALSE(ReadThumbnail(path, QSize(40, 40)).result) << c.name;
    }
    // Scrambled coded data is refused or decodes; it must never pass as pixels with a failure.
    WriteBytes(Path("scrambled.heic"), scrambled);
    const LoadedImage scrambledRead = ReadImage(Path("scrambled.heic"));
    // Success must coincide with a non-null image, whichever way the decoder goes.
    EXPECT_EQ(scrambledRead.result.ok, !scrambledRead.image.isNull());
}

TEST_F(HeifFileTest, RoundTripKeepsSizeOrientationTagsAndProfile) {
    for (const char* format : {"heif", "avif"}) {
        // Only formats libheif can write are round-tripped.
        if (!detail::HeifCanWrite(format))
            continue;
        SCOPED_TRACE(format);
        const QString suffix = QByteArray(format) == "avif" ? QStringLiteral(".avif") : QStringLiteral(".heic");
        const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
        const QImage upright = KnownPixels(false);
        const QString source = Path(QStringLiteral("src") + suffix);
        // Orientation 6, the Exif block and an Adobe RGB profile, so all three can be checked
        // after the rewrite.
        WriteBytes(source, MakeHeif(upright, {format, false, 6, true, adobe}));

        const LoadedImage loaded = ReadImage(source);
        ASSERT_TRUE(loaded.result);
        const QString target = Path(QStringLiteral("out") + suffix);
        // The source path lets the writer carry over the source's metadata; an empty metadata
        // warning means all of it was taken over.
        const WriteReport report = WriteImageNoOverwrite(loaded.image, target, source);
        ASSERT_EQ(report.outcome, WriteOutcome::Written) << report.result.message.toStdString();
        EXPECT_TRUE(report.metadataWarning.isEmpty()) << report.metadataWarning.toStdString();

        const QByteArray written = ReadBytes(target);
        // The written file's type is told from its first 64 bytes, not from its suffix.
        EXPECT_EQ(detail::HeifFormatOfContent(written.left(64)), QByteArray(format));
        const LoadedImage again = ReadImage(target);
        ASSERT_TRUE(again.result);
        ExpectQuadrants(again.image, upright, 10);  // upright as stored: no rotation left in the file

        const std::optional<detail::HeifMetadata> metadata = detail::ReadHeifMetadata(written);
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->icc, adobe);
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(metadata->exif.constData()),
                                  uint32_t(metadata->exif.size()));
        EXPECT_EQ(exif["Exif.Image.Artist"].toString(), "Erika Mustermann");
        // The pixels are written upright, so the orientation must be reset to 1; the width must
        // follow the pixels, 96, not the 4032 the source claimed.
        EXPECT_EQ(exif["Exif.Image.Orientation"].toLong(), 1);
        EXPECT_EQ(exif["Exif.Photo.PixelXDimension"].toLong(), 96);
    }
}

TEST_F(HeifFileTest, NclxDescriptionIsCarriedWhenThereIsNoIcc) {
    const QString source = Path("nclx.heic");
    HeifRecipe displayP3;
    displayP3.nclxPrimaries = 12;  // SMPTE EG 432-1, Display P3
    WriteBytes(source, MakeHeif(KnownPixels(false), displayP3));
    const LoadedImage loaded = ReadImage(source);
    ASSERT_TRUE(loaded.result);
    // The reader must turn nclx primaries 12 into Qt's DCI-P3 primaries with the D65 white point.
    EXPECT_EQ(loaded.image.colorSpace().primaries(), QColorSpace::Primaries::DciP3D65);
    const std::optional<detail::HeifMetadata> before = detail::ReadHeifMetadata(ReadBytes(source));
    ASSERT_TRUE(before && before->nclx);
    ASSERT_EQ(WriteImageNoOverwrite(loaded.image, Path("out.heic"), source).outcome, WriteOutcome::Written);
    const std::optional<detail::HeifMetadata> after = detail::ReadHeifMetadata(ReadBytes(Path("out.heic")));
    ASSERT_TRUE(after && after->nclx);
    // Without an ICC profile in the source, the writer must keep the nclx description and not
    // invent a profile.
    EXPECT_TRUE(after->icc.isEmpty());
    EXPECT_EQ(after->nclx->primaries, before->nclx->primaries);
    EXPECT_EQ(after->nclx->transfer, before->nclx->transfer);
}

}  // namespace
}  // namespace bildsiegel::imaging
