// No image of the unmarked photo leaves the program, and a camera's maker note comes out
// whole. exiftool judges: it knows more places a preview can hide than exiv2 does.

#include "Fixtures.h"
#include "imaging/EngineView.h"
#include "imaging/ExifBytes.h"
#include "imaging/HeifCodec.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"
#include "imaging/JpegKeepingBlocks.h"
#include "imaging/JpegSegments.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <set>

namespace bildsiegel::imaging {
namespace {

using namespace testing;

// Writes the lowest bytes of value, most significant first: (0x1234, 2) gives 12 34.
QByteArray BigEndian(quint32 value, int bytes) {
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// The same bytes, least significant first: (0x1234, 2) gives 34 12.
QByteArray LittleEndian(quint32 value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// A JPEG segment: 0xFF, the marker, then a two-byte length that counts itself and the payload, so
// a 14-byte payload is stored with length 16.
QByteArray Segment(int marker, const QByteArray& payload) {
    return QByteArray(1, char(0xFF)) + char(marker) + BigEndian(quint32(payload.size() + 2), 2) + payload;
}

// Puts segments straight after the two-byte start marker, ahead of every segment already there, so
// a later insertion lands before an earlier one.
QByteArray InsertAfterSoi(const QByteArray& jpeg, const QByteArray& segments) {
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// Photoshop's resource blocks: the print resolution, IPTC (a caption and a time stored
// without its zone, as some programs write it) and a JPEG thumbnail behind its 28-byte
// header.
QByteArray PhotoshopSegment(const QByteArray& thumbnail) {
    // An 8BIM resource: signature, ID, an empty name as two zero bytes, a four-byte size, then the
    // data padded to an even length.
    const auto resource = [](quint16 id, const QByteArray& data) {
        QByteArray block = QByteArray("8BIM") + BigEndian(id, 2) + QByteArray(2, '\0') + BigEndian(quint32(data.size()), 4) + data;
        if (data.size() % 2)
            block += '\0';
        return block;
    };
    const QByteArray caption("Sonnenuntergang");
    // The caption's two-byte length is taken from its text; the time is six digits with nothing
    // after them.
    const QByteArray iptc = QByteArray("\x1C\x02\x00\x00\x02\x00\x04", 7) + QByteArray("\x1C\x02\x78", 3) +
                            BigEndian(quint32(caption.size()), 2) + caption + QByteArray("\x1C\x02\x3C\x00\x06", 5) +
                            QByteArray("123456");
    // Six four-byte fields and two two-byte fields make the 28-byte header, and one of them is the
    // thumbnail's byte count.
    const QByteArray thumbHeader = BigEndian(1, 4) + BigEndian(16, 4) + BigEndian(12, 4) + BigEndian(48, 4) +
                                   BigEndian(48 * 12, 4) + BigEndian(quint32(thumbnail.size()), 4) + BigEndian(24, 2) +
                                   BigEndian(1, 2);
    // 300 per axis as 16.16 fixed point, shifted left by 16, with two two-byte fields after each.
    const QByteArray resolution = BigEndian(300 << 16, 4) + BigEndian(1, 2) + BigEndian(2, 2) +
                                  BigEndian(300 << 16, 4) + BigEndian(1, 2) + BigEndian(2, 2);
    // APP13, opened by the 14-byte identifier with its trailing zero, then the three resources.
    return Segment(0xED, QByteArray("Photoshop 3.0\0", 14) + resource(0x03ED, resolution) + resource(0x0404, iptc) +
                             resource(0x040C, thumbHeader + thumbnail));
}

// A phone's MPF index naming a second image, which is stored after the end of the photo.
QByteArray WithMpfImage(const QByteArray& jpeg, const QByteArray& second) {
    // A little-endian TIFF header whose directory starts at byte 8 and holds three entries.
    QByteArray tiff = QByteArray("II*\0", 4) + LittleEndian(8, 4) + LittleEndian(3, 2);
    // Where the MP entries start within the TIFF: 8 for the header + 2 for the count + 36 for
    // three entries + 4 for the next-directory link = 50.
    const quint32 entriesAt = 8 + 2 + 3 * 12 + 4;
    tiff += LittleEndian(0xB000, 2) + LittleEndian(7, 2) + LittleEndian(4, 4) + QByteArray("0100");
    tiff += LittleEndian(0xB001, 2) + LittleEndian(4, 2) + LittleEndian(1, 4) + LittleEndian(2, 4);
    // The third entry points at 32 bytes of entries, 16 for each image, stored right after the
    // directory.
    tiff += LittleEndian(0xB002, 2) + LittleEndian(7, 2) + LittleEndian(32, 4) + LittleEndian(entriesAt, 4);
    tiff += LittleEndian(0, 4);
    // The segment's full size: marker and length, the four-byte identifier, the TIFF so far (50
    // bytes) and the 32 entry bytes, 90 in all.
    const qsizetype segmentSize = 4 + 4 + tiff.size() + 32;
    const quint32 headerAt = 2 + 4 + 4;  // SOI, marker and length, "MPF\0"
    // The first image is the whole photo once the segment is inside it, so its size includes the
    // segment.
    const quint32 firstSize = quint32(jpeg.size() + segmentSize);
    // The first image's offset is 0; each entry holds attributes, size, offset and two zero
    // fields.
    tiff += LittleEndian(0x20030000, 4) + LittleEndian(firstSize, 4) + LittleEndian(0, 4) + LittleEndian(0, 4);
    // The second image starts where the first ends, but MP offsets count from the TIFF header at
    // byte 10: a 10 000-byte photo gives firstSize 10 090 and offset 10 080.
    tiff += LittleEndian(0x00010001, 4) + LittleEndian(quint32(second.size()), 4) +
            LittleEndian(firstSize - headerAt, 4) + LittleEndian(0, 4);
    return InsertAfterSoi(jpeg, Segment(0xE2, QByteArray("MPF\0", 4) + tiff)) + second;
}

bool HaveExiftool() {
    return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty();
}

// Waits up to 60 s and returns whatever standard output there is, which is empty if exiftool did
// not run.
QByteArray Exiftool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

struct Embedded {
    const char* what;
    const char* exiftoolTag;  // where exiftool finds it; null: it knows no such place
    QByteArray jpeg;
    bool base64 = false;  // stored as text
};

// A stretch from the middle of an image's compressed data, as stored: found nowhere else.
QByteArray Fingerprint(const Embedded& e) {
    // XMP thumbnails are stored as base64, so their fingerprint is cut from that text and not from
    // the JPEG bytes.
    const QByteArray stored = e.base64 ? e.jpeg.toBase64() : e.jpeg;
    // 24 bytes starting two thirds of the way in: bytes 2000 to 2023 of a 3000-byte image.
    return stored.mid(stored.size() * 2 / 3, 24);
}

// A camera photo holding the unmarked photo in every place one can hide: a Nikon maker
// note's preview, the Exif thumbnail, an XMP thumbnail, an MPF image after the end, a
// FlashPix stream, a Photoshop thumbnail, and plain data after the end.
struct CameraPhoto {
    QByteArray bytes;
    std::vector<Embedded> embedded;
};

CameraPhoto MakeCameraPhoto() {
    CameraPhoto photo;
    // Each image is noise with its own width and seed, so their compressed data differ; only tags
    // starting with XMP mark an image as stored as text.
    const auto image = [](const char* what, const char* tag, int width, quint32 seed) {
        return Embedded{what, tag, testing::Encode(Noise(width, width * 3 / 4, seed), "jpeg", 90),
                        QByteArray(tag ? tag : "").startsWith("XMP")};
    };
    photo.embedded = {image("maker-note preview", "PreviewIFD:PreviewImage", 96, 1),
                      image("Exif thumbnail", "IFD1:ThumbnailImage", 80, 2),
                      image("XMP thumbnail", "XMP-xmp:ThumbnailImage", 64, 3),
                      image("MPF image", "MPImage2:PreviewImage", 112, 4),
                      image("FlashPix stream", nullptr, 48, 5),
                      image("Photoshop thumbnail", "PhotoshopThumbnail", 72, 6),
                      image("data after the end", nullptr, 40, 7)};
    // Looks an image up by its description; an unknown description gives an empty array.
    const auto jpegOf = [&photo](const char* what) {
        for (const Embedded& e : photo.embedded)
            if (QByteArray(e.what) == what)
                return e.jpeg;
        return QByteArray();
    };

    QByteArray bytes = testing::Encode(Noise(160, 120, 99), "jpeg", 92);
    bytes = testing::EditMetadata(bytes, [&](Exiv2::Image& out) {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "NIKON CORPORATION";
        exif["Exif.Image.Model"] = "NIKON D70s";
        exif["Exif.Image.Orientation"] = uint16_t(1);
        exif["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
        exif["Exif.Image.YResolution"] = Exiv2::URational(300, 1);
        exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
        exif["Exif.Image.YCbCrPositioning"] = uint16_t(2);
        exif["Exif.Photo.ExifVersion"] = "48 50 50 49";
        exif["Exif.Photo.ComponentsConfiguration"] = "1 2 3 0";
        exif["Exif.Photo.FlashpixVersion"] = "48 49 48 48";
        exif["Exif.Photo.ColorSpace"] = uint16_t(1);
        exif["Exif.Photo.PixelXDimension"] = uint32_t(160);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(120);
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 12:00:00";
        exif["Exif.Nikon3.Version"] = "48 50 49 48";
        exif["Exif.Nikon3.Quality"] = "FINE  ";
        exif["Exif.Nikon3.WhiteBalance"] = "AUTO  ";
        exif["Exif.Nikon3.ShutterCount"] = uint32_t(4711);
        const QByteArray preview = jpegOf("maker-note preview");
        exif["Exif.NikonPreview.Compression"] = uint16_t(6);
        // The offset starts at 0; the preview goes in as the tag's data area, which exiv2 writes
        // into the file and points the tag at.
        exif["Exif.NikonPreview.JPEGInterchangeFormat"] = uint32_t(0);
        exif["Exif.NikonPreview.JPEGInterchangeFormatLength"] = uint32_t(preview.size());
        exif["Exif.NikonPreview.JPEGInterchangeFormat"].setDataArea(
            reinterpret_cast<const Exiv2::byte*>(preview.constData()), long(preview.size()));
        exif["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        exif["Exif.GPSInfo.GPSLatitude"] = "52/1 31/1 0/1";
        const QByteArray thumbnail = jpegOf("Exif thumbnail");
        // Exiv2's thumbnail helper stores the image as the IFD1 JPEG thumbnail, which exiftool
        // reads back.
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                                long(thumbnail.size()));
        out.setExifData(exif);
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.creator"] = "Erika Mustermann";
        Exiv2::XmpTextValue alt;
        // Xmp.xmp.Thumbnails is an alternative array; its first item holds the format and the
        // image as base64.
        alt.setXmpArrayType(Exiv2::XmpValue::xaAlt);
        xmp.add(Exiv2::XmpKey("Xmp.xmp.Thumbnails"), &alt);
        xmp["Xmp.xmp.Thumbnails[1]/xmpGImg:format"] = "JPEG";
        xmp["Xmp.xmp.Thumbnails[1]/xmpGImg:image"] = jpegOf("XMP thumbnail").toBase64().toStdString();
        out.setXmpData(xmp);
    });
    // Each insertion goes right after the start marker, so the file ends up with MPF, then
    // FlashPix, then the resource segment, then what exiv2 wrote.
    bytes = InsertAfterSoi(bytes, PhotoshopSegment(jpegOf("Photoshop thumbnail")));
    bytes = InsertAfterSoi(bytes, Segment(0xE2, QByteArray("FPXR\0\0\x01", 7) + jpegOf("FlashPix stream")));
    // The MPF segment goes in last so that its sizes count every segment before it; the second
    // image follows the photo's end.
    bytes = WithMpfImage(bytes, jpegOf("MPF image"));
    // Stray bytes after the MPF image, which no index names.
    photo.bytes = bytes + jpegOf("data after the end");
    return photo;
}

// The order matters: Write indexes its extension table by this value.
enum class Path { KeepingBlocks, Jpeg, Png, Tiff, WebP, Heic };

struct Case {
    const char* name;
    Path path;
    MetadataChoice choice;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class EmbeddedImagesTest : public ::testing::TestWithParam<Case> {
protected:
    QString Write(const QString& source, const Case& c) {
        // One extension per Path, in the enum's order; both JPEG paths write .jpg.
        static const char* const kExtension[] = {"jpg", "jpg", "png", "tif", "webp", "heic"};
        const QString target = dir_.filePath(QStringLiteral("out.") + QLatin1String(kExtension[int(c.path)]));
        WriteOptions options;
        options.metadata = c.choice;
        if (c.path == Path::KeepingBlocks) {
            // A 16 × 16 red mark, not fitted to the photo, for the path that keeps the source's
            // JPEG blocks.
            QImage mark(16, 16, QImage::Format_ARGB32);
            mark.fill(qRgba(255, 0, 0, 255));
            WatermarkCache cache(Image::copyOf(ViewOf(mark)));
            WatermarkSettings settings;
            settings.fitToPhoto = false;
            const BlockKeepingResult result = WriteJpegKeepingBlocks(source, target, cache, settings, 0, options);
            EXPECT_TRUE(result.applied);
            EXPECT_EQ(result.report.outcome, WriteOutcome::Written);
            // Metadata must come through without a warning on every path.
            EXPECT_TRUE(result.report.metadataWarning.isEmpty()) << result.report.metadataWarning.toStdString();
        } else {
            // The other paths decode the photo and write it anew, with the source path passed
            // alongside the metadata choice.
            const LoadedImage photo = ReadImage(source);
            EXPECT_TRUE(photo.result);
            const WriteReport report = WriteImageNoOverwrite(photo.image, target, source, options);
            EXPECT_EQ(report.outcome, WriteOutcome::Written) << report.result.message.toStdString();
            EXPECT_TRUE(report.metadataWarning.isEmpty()) << report.metadataWarning.toStdString();
        }
        return target;
    }

    QTemporaryDir dir_;
};

TEST_P(EmbeddedImagesTest, NoImageOfTheUnmarkedPhotoIsLeftInTheOutput) {
    const Case& c = GetParam();
    if (c.path == Path::Heic && !detail::HeifCanWrite("heif"))
        GTEST_SKIP() << "libheif has no HEIC encoder here";
    const CameraPhoto photo = MakeCameraPhoto();
    const QString source = dir_.filePath(QStringLiteral("camera.jpg"));
    testing::WriteBytes(source, photo.bytes);
    for (const Embedded& e : photo.embedded) {
        // Every fingerprint must be in the source, or a missing one would pass the check below
        // without proving anything.
        ASSERT_TRUE(photo.bytes.contains(Fingerprint(e))) << e.what;
    }

    const QString target = Write(source, c);
    const QByteArray written = testing::ReadBytes(target);
    ASSERT_FALSE(written.isEmpty());
    for (const Embedded& e : photo.embedded) {
        // A byte search, independent of any tool's idea of where images live.
        EXPECT_FALSE(written.contains(Fingerprint(e))) << e.what << " is still in the output";
    }
    // Whoever asks exiftool for one gets no image; the tags the photo's owner wants stay.
    if (!HaveExiftool())
        GTEST_SKIP() << "exiftool is not installed (scripts/install-deps.sh installs it)";
    for (const Embedded& e : photo.embedded) {
        // FlashPix and trailing data have no exiftool tag, so only the byte search covers them.
        if (!e.exiftoolTag)
            continue;
        const QString tag = QStringLiteral("-") + QLatin1String(e.exiftoolTag);
        // -b prints the tag's raw bytes, and a leading FF D8 means a JPEG came out; the source
        // must give one, so an empty result for the target proves something.
        ASSERT_TRUE(Exiftool({QStringLiteral("-b"), tag, source}).startsWith("\xFF\xD8")) << "fixture lacks " << e.what;
        EXPECT_FALSE(Exiftool({QStringLiteral("-b"), tag, target}).startsWith("\xFF\xD8")) << e.what;
    }
    const QByteArray creator = Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Creator"), target});
    // The creator is kept on every path and choice.
    EXPECT_EQ(creator.trimmed(), "Erika Mustermann");
    if (c.choice != MetadataChoice::AuthorAndCopyright && (c.path == Path::KeepingBlocks || c.path == Path::Jpeg)) {
        EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-Nikon:ShutterCount"), target}).trimmed(), "4711");
        EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-IPTC:Caption-Abstract"), target}).trimmed(),
                  "Sonnenuntergang");
        // Stored without a zone, and so it stays (exiv2 would add "+00:00").
        EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-IPTC:TimeCreated"), target}).trimmed(), "12:34:56");
    }
}

// Block-keeping JPEG under all three metadata choices, re-encoded JPEG under two, and one case for
// each other format.
INSTANTIATE_TEST_SUITE_P(
    Outputs, EmbeddedImagesTest,
    ::testing::Values(Case{"KeepingBlocksAll", Path::KeepingBlocks, MetadataChoice::All},
                      Case{"KeepingBlocksWithoutGps", Path::KeepingBlocks, MetadataChoice::WithoutGps},
                      Case{"KeepingBlocksMinimal", Path::KeepingBlocks, MetadataChoice::AuthorAndCopyright},
                      Case{"JpegAll", Path::Jpeg, MetadataChoice::All},
                      Case{"JpegMinimal", Path::Jpeg, MetadataChoice::AuthorAndCopyright},
                      Case{"PngAll", Path::Png, MetadataChoice::All},
                      Case{"TiffWithoutGps", Path::Tiff, MetadataChoice::WithoutGps},
                      Case{"WebPAll", Path::WebP, MetadataChoice::All},
                      Case{"HeicAll", Path::Heic, MetadataChoice::All}),
    [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

// exiftool's reading of a file, one "[group] tag: value" a line, without what tells the
// file apart from its copy.
std::set<std::string> TagLines(const QString& path) {
    std::set<std::string> lines;
    // -a keeps duplicate tags, -G1 prefixes the specific group, -s gives short tag names, and -x
    // System:all leaves out the file system's name, size and dates.
    const QByteArray out = Exiftool({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"),
                                     QStringLiteral("-x"), QStringLiteral("System:all"), path});
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            lines.insert(line.simplified().toStdString());
    return lines;
}

std::set<std::string> Warnings(const QString& path) {
    std::set<std::string> lines;
    // -validate adds exiftool's validation to its warnings, and -s3 prints bare values.
    const QByteArray out = Exiftool({QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"),
                                     QStringLiteral("-s3"), path});
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty() && !line.contains("Warning") && !line.startsWith("OK"))
            lines.insert(line.simplified().toStdString());
    return lines;
}

// What the program changes on purpose: the image's own description, the thumbnail and
// other images, the position when asked, and exiftool's conclusions from all that.
bool ChangedOnPurpose(const std::string& line, MetadataChoice choice) {
    // Tag lines starting with any of these may differ between source and output.
    static const char* const kPrefixes[] = {"[File]", "[ExifTool]", "[Composite]", "[IFD1]", "[MPF0]", "[MPImage",
                                            "[Photoshop] PhotoshopThumbnail", "[FlashPix]", "[JFIF]", "[XMP-xmp] Thumbnail",
                                            "[XMP-x]", "[ExifIFD] ExifImageWidth", "[ExifIFD] ExifImageHeight",
                                            "[IFD0] Orientation", "[XMP-tiff] Orientation",
                                            // a position in the file, which moves with the segments before it
                                            "[PreviewIFD] PreviewImageStart"};
    // rfind from position 0 matches only at the start, which makes it a prefix test.
    for (const char* prefix : kPrefixes)
        if (line.rfind(prefix, 0) == 0)
            return true;
    // GPS lines may go only when the choice removes GPS.
    return choice == MetadataChoice::WithoutGps && line.rfind("[GPS]", 0) == 0;
}

// The same fixture and Write helper, run over its own cases.
class MakerNoteTest : public EmbeddedImagesTest {};

TEST_P(MakerNoteTest, ComesOutWholeWithNoNewWarning) {
    if (!HaveExiftool())
        GTEST_SKIP() << "exiftool is not installed (scripts/install-deps.sh installs it)";
    const Case& c = GetParam();
    const QString source = dir_.filePath(QStringLiteral("camera.jpg"));
    testing::WriteBytes(source, MakeCameraPhoto().bytes);
    const QString target = Write(source, c);

    const std::set<std::string> before = TagLines(source);
    const std::set<std::string> after = TagLines(target);
    // Both directions are checked: a source line missing from the output is lost or changed, and
    // an output line missing from the source is new.
    for (const std::string& line : before)
        if (!after.count(line) && !ChangedOnPurpose(line, c.choice))
            ADD_FAILURE() << "lost or changed: " << line;
    for (const std::string& line : after)
        if (!before.count(line) && !ChangedOnPurpose(line, c.choice))
            ADD_FAILURE() << "new: " << line;
    const std::set<std::string> sourceWarnings = Warnings(source);
    // The output's warnings must be a subset of the source's.
    for (const std::string& warning : Warnings(target))
        EXPECT_TRUE(sourceWarnings.count(warning)) << "new warning: " << warning;

    // The maker note is where the camera put it, so its own offsets still hold.
    const QByteArray sourceExif = detail::ExifOfJpeg(testing::ReadBytes(source));
    const QByteArray targetExif = detail::ExifOfJpeg(testing::ReadBytes(target));
    const QByteArray nikon("Nikon\0\x02", 7);
    ASSERT_GE(sourceExif.indexOf(nikon), 0);
    // Exif blocks are compared rather than whole files, so segments inserted before the Exif
    // change nothing here.
    EXPECT_EQ(targetExif.indexOf(nikon), sourceExif.indexOf(nikon));
}

INSTANTIATE_TEST_SUITE_P(Outputs, MakerNoteTest,
                         ::testing::Values(Case{"KeepingBlocksAll", Path::KeepingBlocks, MetadataChoice::All},
                                           Case{"KeepingBlocksWithoutGps", Path::KeepingBlocks,
                                                MetadataChoice::WithoutGps},
                                           Case{"JpegAll", Path::Jpeg, MetadataChoice::All},
                                           Case{"JpegWithoutGps", Path::Jpeg, MetadataChoice::WithoutGps}),
                         [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

// A block cut short anywhere, or with its directories pointing anywhere, is edited
// within its bounds or not at all.
TEST(ExifBytes, DamagedBlocksAreEditedWithinBoundsOrNotAtAll) {
    // The camera photo's whole Exif block; it must exceed 1000 bytes so the cuts below land in
    // many places.
    const QByteArray exif = detail::ExifOfJpeg(MakeCameraPhoto().bytes);
    ASSERT_GT(exif.size(), 1000);
    // One edit that sets orientation and pixel size and removes GPS.
    detail::ExifEdit edit;
    edit.orientation = 1;
    edit.pixelSize = QSize(640, 480);
    edit.imageSize = true;
    edit.removeGps = true;
    // Cuts every 7 bytes, starting from empty: whenever an edit comes back, it is no longer than
    // the cut block.
    for (qsizetype length = 0; length < exif.size(); length += 7) {
        const std::optional<QByteArray> edited = detail::EditedExif(exif.left(length), edit);
        if (edited) {
            EXPECT_LE(edited->size(), length);
        }
    }
    QByteArray scrambled = exif;
    // The damage accumulates: bytes 8, 13, 18 and so on up to 398 become 0xFF, with an edit after
    // each; only finishing matters, and the results are thrown away.
    for (qsizetype i = 8; i < 400; i += 5) {
        scrambled[i] = char(0xFF);
        (void)detail::EditedExif(scrambled, edit);
    }
    // The intact block must edit fully: a new width, no GPS latitude, and the maker note's shutter
    // count still readable.
    const std::optional<QByteArray> whole = detail::EditedExif(exif, edit);
    ASSERT_TRUE(whole);
    Exiv2::ExifData parsed;
    Exiv2::ExifParser::decode(parsed, reinterpret_cast<const Exiv2::byte*>(whole->constData()), uint32_t(whole->size()));
    EXPECT_EQ(parsed["Exif.Photo.PixelXDimension"].toLong(), 640);
    EXPECT_EQ(parsed.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")), parsed.end());
    EXPECT_EQ(parsed["Exif.Nikon3.ShutterCount"].toLong(), 4711);
}

}  // namespace
}  // namespace bildsiegel::imaging
