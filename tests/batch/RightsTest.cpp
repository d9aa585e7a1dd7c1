// The photographer's rights through the whole batch path, judged by exiftool: what it
// reads back from XMP, IPTC and Exif in every output format, under both policies, and
// that the rights add no warning, keep the maker note and leave the image data alone.

#include "Fixtures.h"
#include "batch/ProcessPhoto.h"
#include "imaging/HeifCodec.h"
#include "imaging/JpegSegments.h"
#include "batch/PhotoMark.h"
#include "textmark/TextTemplate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <set>

using namespace bildsiegel;
namespace fixtures = bildsiegel::imaging::testing;

namespace {

// True only when an exiftool executable is found on the PATH. SetUp skips every case without it,
// because every check below reads exiftool's output.
bool HaveExiftool() { return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty(); }

// Runs exiftool and waits for it. Only standard output comes back, trimmed; standard error and the
// exit code are dropped. A failed run or one that passes the 60-second wait shows up as whatever
// output was gathered by then, often none.
QString Exiftool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Every tag exiftool reads, keyed "GROUP:Name" (family 1), in one call.
QVariantMap Tags(const QString& path) {
    // -j asks for JSON, -a keeps duplicate tags, and -G1 prefixes each name with its family-1
    // group. That gives the keys used below, such as "IFD0:Artist" or "XMP-dc:Creator".
    const QString out = Exiftool({QStringLiteral("-j"), QStringLiteral("-a"), QStringLiteral("-G1"), path});
    // exiftool's JSON is an array with one object per file. Only one path is passed, so element 0
    // is that file.
    return QJsonDocument::fromJson(out.toUtf8()).array().at(0).toObject().toVariantMap();
}

// -validate adds exiftool's validation checks, -warning prints only the Warning tags, and -s3
// prints values alone, one per line. The set removes duplicates, so later comparisons are by kind
// of warning, not by count.
std::set<QString> Warnings(const QString& path) {
    std::set<QString> warnings;
    const QString out = Exiftool({QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"),
                                  QStringLiteral("-s3"), path});
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        warnings.insert(line);
    return warnings;
}

// A Nikon photo as a camera writes it: its owner's name in Artist (or none), a maker
// note with a shutter count, the date the {Jahr} field reads.
QByteArray CameraJpeg(bool withArtist) {
    // A 96×64 pattern with every channel inside 0..255 without clipping. The first is x*2 (at most
    // 190), the second y*3 (at most 189), and the third (x*y) mod 256. This gives the encoder real
    // detail rather than a flat colour.
    QImage image(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
    // Encodes the pattern as a JPEG at quality 90. EditMetadata then applies the lambda, which
    // builds a whole new Exif set and hands it to setExifData.
    return fixtures::EditMetadata(fixtures::Encode(image, "jpeg", 90), [withArtist](Exiv2::Image& out) {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "NIKON CORPORATION";
        exif["Exif.Image.Model"] = "NIKON D70s";
        // Only the cameraArtist cases get an Artist. The others test that the run's creator fills
        // an empty field under either policy.
        if (withArtist)
            exif["Exif.Image.Artist"] = "Kamera-Besitzer";
        exif["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
        exif["Exif.Image.YResolution"] = Exiv2::URational(300, 1);
        exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
        exif["Exif.Image.YCbCrPositioning"] = uint16_t(2);
        exif["Exif.Photo.ExifVersion"] = "48 50 50 49";
        exif["Exif.Photo.ComponentsConfiguration"] = "1 2 3 0";
        exif["Exif.Photo.FlashpixVersion"] = "48 49 48 48";
        exif["Exif.Photo.ColorSpace"] = uint16_t(1);
        // The pixel dimensions match the 96×64 image, so the Exif block agrees with the pixels.
        exif["Exif.Photo.PixelXDimension"] = uint32_t(96);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(64);
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 12:00:00";
        exif["Exif.Nikon3.Version"] = "48 50 49 48";
        // The shutter count is read back below as Nikon:ShutterCount, to show that the maker note
        // survives the write.
        exif["Exif.Nikon3.ShutterCount"] = uint32_t(4711);
        out.setExifData(exif);
    });
}

// The seven ways a photo leaves the batch. The two JPEG kinds differ only in Write setting a JPEG
// quality for JpegEncoded. Heic and Avif get no format override, and their source is made in that
// format by SetUp.
enum class Output { JpegKeepingBlocks, JpegEncoded, Png, Webp, Tiff, Heic, Avif };

// One parameter row. The name doubles as the gtest case name, and the trailing fields default to
// false so most rows list only four values.
struct Case {
    const char* name;
    Output output;
    imaging::RightsPolicy policy;
    // Whether CameraJpeg writes an Artist into the source.
    bool cameraArtist;
    bool minimal = false;  // "nur Urheber und Copyright": the written fields are what remains
    bool latinIptc = false;  // the source has IIM in Latin-1 without a character set, and a digest
};

// Lets gtest print a failing parameter by its name instead of a byte dump of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The outputs whose IIM fields are checked: both JPEG kinds, PNG and TIFF. WebP, HEIC and AVIF are
// held only to the Exif and XMP expectations.
bool CarriesIptc(Output output) {
    return output == Output::JpegKeepingBlocks || output == Output::JpegEncoded || output == Output::Png ||
           output == Output::Tiff;
}

class RightsTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // GTEST_SKIP inside SetUp also stops the test body, so no case runs without exiftool.
        if (!HaveExiftool())
            GTEST_SKIP() << "exiftool is not installed (scripts/install-deps.sh installs it)";
        const Case& c = GetParam();
        // HEIC and AVIF need a libheif encoder for that format. HeifCanWrite is asked with "heif"
        // or "avif" to match the case.
        if ((c.output == Output::Heic || c.output == Output::Avif) &&
            !imaging::detail::HeifCanWrite(c.output == Output::Heic ? "heif" : "avif"))
            GTEST_SKIP() << "libheif cannot write this format here";
        // An ASSERT failing in SetUp ends the test before the body runs.
        ASSERT_TRUE(dir_.isValid());
        const QByteArray jpeg = CameraJpeg(c.cameraArtist);
        // For HEIC and AVIF the camera JPEG is decoded and re-encoded at quality 80. Its Exif
        // block is passed along through ExifOfJpeg, so the source still carries the Artist, the
        // date and the maker note.
        if (c.output == Output::Heic || c.output == Output::Avif) {
            const char* format = c.output == Output::Heic ? "heif" : "avif";
            source_ = dir_.filePath(c.output == Output::Heic ? "camera.heic" : "camera.avif");
            QImage image;
            image.loadFromData(jpeg);
            const std::optional<QByteArray> heif = imaging::detail::EncodeHeif(
                image.convertToFormat(QImage::Format_RGB32), format, 80, imaging::detail::ExifOfJpeg(jpeg), {}, {},
                std::nullopt);
            ASSERT_TRUE(heif.has_value());
            fixtures::WriteBytes(source_, *heif);
        } else {
            // Every other case reads the camera JPEG directly.
            source_ = dir_.filePath("camera.jpg");
            fixtures::WriteBytes(source_, jpeg);
        }
        // exiftool writes the caption as Latin-1 IIM (-charset iptc=Latin) and stores a fresh IPTC
        // digest. The run must then convert the IIM and bring the digest up to date.
        if (c.latinIptc) {
            Exiftool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-charset"),
                      QStringLiteral("iptc=Latin"), QStringLiteral("-IPTC:Caption-Abstract=Straße"),
                      QStringLiteral("-IPTCDigest=new"), source_});
            // These lines check the setup itself: the caption reads back as written, and no
            // CodedCharacterSet is there to mark its encoding.
            const QVariantMap tags = Tags(source_);
            ASSERT_EQ(tags.value(QStringLiteral("IPTC:Caption-Abstract")).toString(), QStringLiteral("Straße"));
            ASSERT_FALSE(tags.contains(QStringLiteral("IPTC:CodedCharacterSet")));
        }
    }

    // The photo written with `output`'s choices, into a folder of its own.
    QString Write(const QString& folder, OutputChoices output) {
        // `output` is a copy, so the format or quality changes below stay local to this write.
        // Both calls in the test body go through the same switch and the same mark, so their
        // outputs differ only in the rights.
        const Case& c = GetParam();
        switch (c.output) {
        case Output::JpegKeepingBlocks: break;
        // Setting a JPEG quality is the one thing that separates the JpegEncoded cases from
        // JpegKeepingBlocks.
        case Output::JpegEncoded: output.jpegQuality = 90; break;
        case Output::Png: output.format = OutputFormat::Png; break;
        case Output::Webp: output.format = OutputFormat::Webp; break;
        case Output::Tiff: output.format = OutputFormat::Tiff; break;
        case Output::Heic: case Output::Avif: break;
        }
        // A 16×16 mark with four bytes per pixel, every pixel the same values and the last byte
        // 255.
        Image mark = Image::allocate(16, 16, false);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uchar* p = mark.view().row(y) + 4 * x;
                p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
            }
        // The cache takes the mark by move; `mark` is not used again.
        WatermarkCache cache(std::move(mark));
        WatermarkSettings settings;
        // Fitting is off and visibility is 255, identical for the plain write and the rights
        // write.
        settings.fitToPhoto = false;
        settings.visibility = 255;
        // mkdir fails if the folder already exists, so each call needs its own folder name
        // ("plain", "rights").
        EXPECT_TRUE(QDir(dir_.path()).mkdir(folder));
        // EXPECT rather than ASSERT here, because gtest's ASSERT macros only work in functions
        // returning void. A failed write then yields an empty path, which the caller checks.
        const PhotoOutcome outcome = ProcessPhoto(source_, dir_.filePath(folder), cache, settings, output);
        EXPECT_EQ(outcome.status, FileStatus::Written) << outcome.message.toStdString();
        const QStringList written = QDir(dir_.filePath(folder)).entryList(QDir::Files);
        // Returns the first file found, or an empty QString when nothing was written.
        return written.isEmpty() ? QString() : dir_.filePath(folder + QLatin1Char('/') + written.first());
    }

    // Removed with everything in it when the fixture is destroyed, which gives each case a fresh
    // folder.
    QTemporaryDir dir_;
    QString source_;
};

TEST_P(RightsTest, ReadBackAlikeFromEveryPlace) {
    const Case& c = GetParam();
    // Both writes share the metadata choice. In the minimal cases that is AuthorAndCopyright, so
    // the Make and maker-note checks below expect nothing.
    OutputChoices plain;
    if (c.minimal)
        plain.metadata = imaging::MetadataChoice::AuthorAndCopyright;
    OutputChoices withRights = plain;
    withRights.rights.creator = QStringLiteral("Anna Müller");
    // {Jahr} is filled per photo. With the source's DateTimeOriginal in 2024 it reads back as "©
    // 2024 …".
    withRights.rights.copyright = QStringLiteral("© {Jahr} Anna Müller");
    withRights.rights.credit = QStringLiteral("Müller Bild & Text");
    withRights.rights.usageTerms = QStringLiteral("Nur mit schriftlicher Genehmigung");
    withRights.rights.webStatement = QStringLiteral("https://example.org/rechte");
    withRights.rights.licensorUrl = QStringLiteral("https://example.org/lizenz");
    withRights.rights.marked = true;
    withRights.rights.policy = c.policy;
    // Both outputs come from the same source file. The plain one is the reference for the warnings
    // check and the JPEG byte comparison.
    const QString before = Write(QStringLiteral("plain"), plain);
    const QString after = Write(QStringLiteral("rights"), withRights);
    // Only the rights write is asserted here; an empty `before` would surface later as a failed
    // comparison.
    ASSERT_FALSE(after.isEmpty());

    const QVariantMap tags = Tags(after);
    // The first parameter is ignored: every lookup reads the tags of `after`. A tag exiftool did
    // not report becomes an empty string, so expecting "" means the tag is absent.
    const auto Tag = [&tags](const QString&, const char* tag) {
        return tags.value(QLatin1String(tag)).toString().toStdString();
    };
    // Only Fill with a camera Artist keeps the camera's name. For example, JpegKeepingBlocksFill
    // expects the camera's name in IFD0:Artist, while JpegKeepingBlocksReplace and
    // JpegKeepingBlocksBare expect the run's creator.
    const bool keepsArtist = c.cameraArtist && c.policy == imaging::RightsPolicy::Fill;
    const std::string creator = keepsArtist ? "Kamera-Besitzer" : "Anna Müller";
    EXPECT_EQ(Tag(after, "IFD0:Artist"), creator);
    EXPECT_EQ(Tag(after, "IFD0:Copyright"), std::string("© 2024 Anna Müller"));
    // Fill leaves a creator the camera wrote where it is, and brings no second one.
    EXPECT_EQ(Tag(after, "XMP-dc:Creator"), keepsArtist ? std::string() : creator);
    EXPECT_EQ(Tag(after, "XMP-dc:Rights"), std::string("© 2024 Anna Müller"));
    EXPECT_EQ(Tag(after, "XMP-photoshop:Credit"), std::string("Müller Bild & Text"));
    EXPECT_EQ(Tag(after, "XMP-xmpRights:UsageTerms"), std::string("Nur mit schriftlicher Genehmigung"));
    EXPECT_EQ(Tag(after, "XMP-xmpRights:WebStatement"), std::string("https://example.org/rechte"));
    EXPECT_EQ(Tag(after, "XMP-plus:LicensorURL"), std::string("https://example.org/lizenz"));
    // exiftool gives Marked as a JSON boolean; QVariant's toString turns true into "true".
    EXPECT_EQ(Tag(after, "XMP-xmpRights:Marked"), std::string("true"));  // a JSON boolean
    if (c.latinIptc) {
        // Brought into UTF-8 with the marker, and Photoshop's digest follows the new IIM.
        EXPECT_EQ(Tag(after, "IPTC:Caption-Abstract"), std::string("Straße"));
        // File:CurrentIPTCDigest is exiftool's digest of the IIM as it now stands. Equality shows
        // that the stored digest was rewritten for the converted data.
        EXPECT_EQ(Tag(after, "Photoshop:IPTCDigest"), Tag(after, "File:CurrentIPTCDigest"));
        EXPECT_FALSE(Tag(after, "Photoshop:IPTCDigest").empty());
    }
    if (CarriesIptc(c.output)) {
        // The By-line follows the same rule as XMP-dc:Creator: it is empty when Fill kept the
        // camera's Artist.
        EXPECT_EQ(Tag(after, "IPTC:By-line"), keepsArtist ? std::string() : creator);
        EXPECT_EQ(Tag(after, "IPTC:CopyrightNotice"), std::string("© 2024 Anna Müller"));
        EXPECT_EQ(Tag(after, "IPTC:Credit"), std::string("Müller Bild & Text"));
        // "UTF8" is how exiftool prints the UTF-8 marker in CodedCharacterSet.
        EXPECT_EQ(Tag(after, "IPTC:CodedCharacterSet"), std::string("UTF8"));
    }

    // Warnings the plain write already has are tolerated. Only ones that appear with the rights
    // fail, and each is named in the message.
    const std::set<QString> known = Warnings(before);
    for (const QString& warning : Warnings(after))
        EXPECT_TRUE(known.count(warning)) << "new warning: " << warning.toStdString();
    // The minimal choice drops Make, so exiftool reports nothing for it.
    EXPECT_EQ(Tag(after, "IFD0:Make"), c.minimal ? std::string() : std::string("NIKON CORPORATION"));
    if (!c.minimal) {
        EXPECT_EQ(Tag(after, "Nikon:ShutterCount"), std::string("4711"));
    }
    // Built with an explicit length because the literal contains a NUL byte.
    const QByteArray nikon("Nikon\0\x02", 7);
    // Only the JPEG outputs outside the minimal choice are checked for the maker note's position.
    if (!c.minimal && (c.output == Output::JpegKeepingBlocks || c.output == Output::JpegEncoded)) {
        // Not rebuilt: the maker note is where the camera put it, so its own offsets hold.
        const QByteArray sourceExif = imaging::detail::ExifOfJpeg(fixtures::ReadBytes(source_));
        // The source must contain the header at all, or the position comparison below would
        // compare two -1 values.
        ASSERT_GE(sourceExif.indexOf(nikon), 0);
        // The header has to sit at the same offset inside the Exif block as in the source.
        EXPECT_EQ(imaging::detail::ExifOfJpeg(fixtures::ReadBytes(after)).indexOf(nikon), sourceExif.indexOf(nikon));
    }

    if (c.output == Output::JpegKeepingBlocks || c.output == Output::JpegEncoded) {
        // The rights live in the header segments: from the tables on, the file is the one
        // written without them (and, keeping blocks, the source's outside the mark).
        const QByteArray plainBytes = fixtures::ReadBytes(before);
        const QByteArray rightsBytes = fixtures::ReadBytes(after);
        // Everything from the first occurrence of these two bytes onward must be identical. A
        // rights file without them would compare from index -1, that is the whole file, and fail.
        const QByteArray tables("\xFF\xDB", 2);
        // Greater than zero: the marker must exist and cannot be the file's first bytes.
        ASSERT_GT(plainBytes.indexOf(tables), 0);
        EXPECT_EQ(rightsBytes.mid(rightsBytes.indexOf(tables)), plainBytes.mid(plainBytes.indexOf(tables)));
    }
}

// The lambda turns each Case's name into the test name, which gtest requires to be alphanumeric;
// all names here are. Positional fields follow Case's order: output, policy, cameraArtist, then
// minimal and latinIptc.
INSTANTIATE_TEST_SUITE_P(
    FormatsAndPolicies, RightsTest,
    ::testing::Values(
        Case{"JpegKeepingBlocksFill", Output::JpegKeepingBlocks, imaging::RightsPolicy::Fill, true},
        Case{"JpegKeepingBlocksReplace", Output::JpegKeepingBlocks, imaging::RightsPolicy::Replace, true},
        Case{"JpegKeepingBlocksBare", Output::JpegKeepingBlocks, imaging::RightsPolicy::Fill, false},
        Case{"JpegEncodedFill", Output::JpegEncoded, imaging::RightsPolicy::Fill, true},
        Case{"JpegEncodedReplace", Output::JpegEncoded, imaging::RightsPolicy::Replace, true},
        Case{"PngFill", Output::Png, imaging::RightsPolicy::Fill, true},
        Case{"PngReplace", Output::Png, imaging::RightsPolicy::Replace, false},
        Case{"WebpFill", Output::Webp, imaging::RightsPolicy::Fill, true},
        Case{"WebpReplace", Output::Webp, imaging::RightsPolicy::Replace, true},
        Case{"TiffFill", Output::Tiff, imaging::RightsPolicy::Fill, true},
        Case{"TiffReplace", Output::Tiff, imaging::RightsPolicy::Replace, true},
        Case{"HeicFill", Output::Heic, imaging::RightsPolicy::Fill, true},
        Case{"HeicReplace", Output::Heic, imaging::RightsPolicy::Replace, true},
        Case{"AvifReplace", Output::Avif, imaging::RightsPolicy::Replace, false},
        Case{"JpegMinimalReplace", Output::JpegKeepingBlocks, imaging::RightsPolicy::Replace, true, true},
        Case{"WebpMinimalFill", Output::Webp, imaging::RightsPolicy::Fill, false, true},
        Case{"JpegLatinIptcFill", Output::JpegKeepingBlocks, imaging::RightsPolicy::Fill, false, false, true},
        Case{"JpegLatinIptcReplace", Output::JpegEncoded, imaging::RightsPolicy::Replace, false, false, true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A text mark's {Fotograf} and {Copyright} take the run's rights where the photo has none,
// filled for that photo; a photo's own creator wins.
TEST(RightsFallbackTest, TextMarkFieldsFallBackOnTheRights) {
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare.jpg"));
    const QString signed_ = dir.filePath(QStringLiteral("signed.jpg"));
    fixtures::WriteBytes(bare, CameraJpeg(false));
    fixtures::WriteBytes(signed_, CameraJpeg(true));
    textmark::TextMarkCache cache(textmark::TextMarkStyle{});
    const textmark::ParsedTemplate parsed = textmark::ParseTemplate(QStringLiteral("{Fotograf} | {Copyright}"));
    imaging::Rights rights;
    rights.creator = QStringLiteral("Anna Müller");
    rights.copyright = QStringLiteral("© {Jahr} A. M.");
    // `mark` gets the rights only through fallBackOnRights below. Until then the bare photo has
    // nothing to fill either field.
    PhotoMark mark(cache, parsed);
    // With both fields empty on the bare photo, no line is drawn at all.
    EXPECT_TRUE(mark.linesFor(bare).isEmpty());  // nothing without the rights
    // Passed by address. `rights` lives until the end of the test, past every later call to
    // linesFor.
    mark.fallBackOnRights(&rights);
    EXPECT_EQ(mark.linesFor(bare).join(QLatin1Char('/')).toStdString(), "Anna Müller | © 2024 A. M.");
    EXPECT_EQ(mark.linesFor(signed_).join(QLatin1Char('/')).toStdString(), "Kamera-Besitzer | © 2024 A. M.");
}

}  // namespace
