// Reading a photograph's metadata with exiv2: the places each value comes from and the
// encodings tags come in.

#include "imaging/ImageFormats.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"
#include "imaging/PhotoMetadata.h"
#include "textmark/TextTemplate.h"

#include <exiv2/exiv2.hpp>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace bildsiegel;

namespace {

// A small grey JPEG held in memory. Exiv2 needs an image it can open before tags can be written
// into it.
QByteArray Jpeg() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Writes the JPEG, lets the edit function set tags, then writes the metadata back and returns the
// path. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
// returning void.
QString WriteWithTags(const QTemporaryDir& dir, const QString& name, const std::function<void(Exiv2::Image&)>& edit) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Jpeg());
    file.close();
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
    return path;
}

// An Exif ASCII tag holding exactly these bytes, whatever they encode.
void SetRawAscii(Exiv2::ExifData& exif, const char* key, const QByteArray& bytes) {
    // The value is read from raw bytes and added with add, rather than assigned through
    // operator[], so the tag stores exactly these bytes unchanged. The byte order does not matter
    // for ASCII.
    Exiv2::AsciiValue value;
    value.read(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()), Exiv2::littleEndian);
    exif.add(Exiv2::ExifKey(key), &value);
}

// Writes each UTF-16 code unit as two bytes in the chosen order, optionally preceded by the
// byte-order mark for that order. For example, 'ü' (U+00FC) becomes FC 00 in little-endian order.
QByteArray Utf16(const QString& text, bool littleEndian, bool bom) {
    QByteArray bytes;
    if (bom)
        bytes += littleEndian ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2);
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
        bytes += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return bytes;
}

}  // namespace

TEST(PhotoMetadata, DecodesTagTextInEveryEncoding) {
    const QString name = QStringLiteral("© Jürgen Müller");
    const struct {
        const char* what;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"UTF-8", name.toUtf8(), name},
        {"Latin-1", name.toLatin1(), name},
        {"Latin-1 with terminator", name.toLatin1() + QByteArray(1, '\0'), name},
        {"UCS-2 little-endian with mark", Utf16(name, true, true), name},
        {"UCS-2 big-endian with mark", Utf16(name, false, true), name},
        {"UCS-2 little-endian without mark, terminated", Utf16(name, true, false) + QByteArray(2, '\0'), name},
        {"UCS-2 big-endian without mark", Utf16(name, false, false), name},
        {"Exif copyright: photographer NUL editor", QByteArray("Anna\0Ed\0", 8), QStringLiteral("Anna, Ed")},
        {"Exif copyright: editor only", QByteArray(" \0Ed\0", 5), QStringLiteral("Ed")},
        {"padding blanks", QByteArray("Canon   "), QStringLiteral("Canon")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imaging::DecodeTagText(c.bytes), c.expected);
    }
}

TEST(PhotoMetadata, ReadsEachPlaceAndFillsTheTemplate) {
    QTemporaryDir dir;
    const QString path = WriteWithTags(dir, QStringLiteral("Köln.jpg"), [](Exiv2::Image& image) {
        Exiv2::ExifData& exif = image.exifData();
        exif["Exif.Photo.DateTimeOriginal"] = "2026:12:13 14:05:00";
        SetRawAscii(exif, "Exif.Image.Artist", QStringLiteral("Jürgen").toLatin1());
        SetRawAscii(exif, "Exif.Image.Copyright", Utf16(QStringLiteral("© Jürgen"), true, true));
        exif["Exif.Image.Make"] = "NIKON CORPORATION";
        exif["Exif.Image.Model"] = "NIKON Z 6";
        exif["Exif.Photo.LensModel"] = "NIKKOR Z 24-70mm f/4 S";
        Exiv2::XmpData& xmp = image.xmpData();
        // The "lang=x-default" prefix is exiv2's syntax for a language alternative. The expected
        // title comes back without it.
        xmp["Xmp.dc.title"] = "lang=x-default Dom bei Nacht – ©";
        xmp["Xmp.dc.creator"] = "XMP Fotografin";
        Exiv2::IptcData& iptc = image.iptcData();
        // An IPTC envelope character set is declared alongside the object name, which contains
        // umlauts.
        iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";
        iptc["Iptc.Application2.ObjectName"] = "Objekt äöü";
    });
    const imaging::PhotoMetadataRead read = imaging::ReadPhotoMetadata(path);
    ASSERT_TRUE(read.result.ok) << read.result.message.toStdString();
    const textmark::ParsedTemplate parsed =
        textmark::ParseTemplate(QStringLiteral("{Copyright} / {Fotograf} {Datum} {Uhrzeit}\n{Kamera}, {Objektiv}\n{Titel} ({Dateiname})"));
    // The date 2026:12:13 14:05:00 becomes 13.12.2026 and 14:05, with the seconds dropped.
    // {Kamera} expects the Model only, not the Make.
    EXPECT_EQ(textmark::FillTemplate(parsed, read.metadata),
              (QStringList{QStringLiteral("© Jürgen / Jürgen 13.12.2026 14:05"), QStringLiteral("NIKON Z 6, NIKKOR Z 24-70mm f/4 S"),
                           QStringLiteral("Dom bei Nacht – © (Köln)")}));
    // The XMP creator and IPTC object name are kept in their own fields, even though {Fotograf}
    // was filled from the Exif Artist.
    EXPECT_EQ(read.metadata.xmpCreator, QStringLiteral("XMP Fotografin"));
    EXPECT_EQ(read.metadata.iptcObjectName, QStringLiteral("Objekt äöü"));
}

// Without Exif DateTimeOriginal the date comes from the XMP, in the order exif:DateTimeOriginal,
// photoshop:DateCreated, xmp:CreateDate, before the file's own time.
TEST(PhotoMetadata, DateFromXmpBeforeTheFileTime) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> xmp;
        QString expected;
    };
    // Each expected line is year, date and time. The "+01:00" and "Z" suffixes leave the shown
    // time unchanged, and a value without seconds still parses. The second case lists its keys in
    // reverse priority order, so the result depends on priority, not on insertion order.
    const std::vector<Case> cases{
        {"exif:DateTimeOriginal", {{"Xmp.exif.DateTimeOriginal", "2011-02-03T04:05:06+01:00"}}, "2011 03.02.2011 04:05"},
        {"exif:DateTimeOriginal before the others",
         {{"Xmp.xmp.CreateDate", "2013-01-01T00:00:00"},
          {"Xmp.photoshop.DateCreated", "2012-01-01"},
          {"Xmp.exif.DateTimeOriginal", "2011-02-03T04:05:06"}},
         "2011 03.02.2011 04:05"},
        {"photoshop:DateCreated before xmp:CreateDate",
         {{"Xmp.xmp.CreateDate", "2013-01-01T10:00:00"}, {"Xmp.photoshop.DateCreated", "2012-07-08T09:10"}},
         "2012 08.07.2012 09:10"},
        {"xmp:CreateDate alone", {{"Xmp.xmp.CreateDate", "2013-05-06T07:08:09Z"}}, "2013 06.05.2013 07:08"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Each case gets its own file named by its index: 0.jpg, 1.jpg, and so on.
        const QString path = WriteWithTags(dir, QStringLiteral("%1.jpg").arg(&c - cases.data()), [&c](Exiv2::Image& image) {
            for (const auto& [key, value] : c.xmp)
                image.xmpData()[key] = value;
        });
        const imaging::PhotoMetadataRead read = imaging::ReadPhotoMetadata(path);
        ASSERT_TRUE(read.result.ok) << c.name;
        EXPECT_EQ(textmark::FillTemplate(textmark::ParseTemplate(QStringLiteral("{Jahr} {Datum} {Uhrzeit}")), read.metadata),
                  QStringList{c.expected})
            << c.name;
    }
}

// exiv2 0.27 cannot open HEIC files; their Exif and XMP must reach the text mark all the
// same (a phone's photo is the usual HEIC). The HEIC is the program's own output from a
// tagged JPEG, which carries Exif and XMP into the file through libheif.
TEST(PhotoMetadata, ReadsHeicTags) {
    // Skipped when no HEIC codec is available for writing the test file.
    if (!imaging::IsSupportedImageName(QStringLiteral("x.heic")))
        GTEST_SKIP() << "no HEIC codec";
    QTemporaryDir dir;
    const QString source = WriteWithTags(dir, QStringLiteral("quelle.jpg"), [](Exiv2::Image& image) {
        image.exifData()["Exif.Photo.DateTimeOriginal"] = "2026:12:13 14:05:00";
        image.exifData()["Exif.Image.Artist"] = "Jürgen";
        image.exifData()["Exif.Image.Model"] = "iPhone 15";
        image.xmpData()["Xmp.dc.title"] = "lang=x-default Dom";
    });
    // Named .jpg as phones' exports often are: the reader goes by content.
    const QString heic = dir.filePath(QStringLiteral("IMG_0001.jpg"));
    const imaging::LoadedImage loaded = imaging::ReadImage(source);
    ASSERT_TRUE(loaded.result.ok);
    // The tagged JPEG's path is passed as the source, and the test expects its Exif and XMP to
    // arrive in the HEIC.
    ASSERT_EQ(imaging::WriteImageNoOverwrite(loaded.image, dir.filePath(QStringLiteral("IMG_0001.heic")), source).outcome,
              imaging::WriteOutcome::Written);
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("IMG_0001.heic")), heic));

    const imaging::PhotoMetadataRead read = imaging::ReadPhotoMetadata(heic);
    ASSERT_TRUE(read.result.ok) << read.result.message.toStdString();
    const textmark::ParsedTemplate parsed = textmark::ParseTemplate(QStringLiteral("{Fotograf} {Datum} {Kamera} {Titel}"));
    // With no Make set, {Kamera} is just the Model, "iPhone 15".
    EXPECT_EQ(textmark::FillTemplate(parsed, read.metadata), QStringList{QStringLiteral("Jürgen 13.12.2026 iPhone 15 Dom")});
}

// Bytes that are no image at all. The read fails with a message naming the file, yet the name and
// modification time are still filled in.
TEST(PhotoMetadata, UnreadableTagsLeaveNameAndTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kaputt.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image at all");
    file.close();
    const imaging::PhotoMetadataRead read = imaging::ReadPhotoMetadata(path);
    EXPECT_FALSE(read.result.ok);
    EXPECT_TRUE(read.result.message.contains(QStringLiteral("kaputt.jpg")));
    EXPECT_EQ(read.metadata.fileName, QStringLiteral("kaputt.jpg"));
    EXPECT_TRUE(read.metadata.fileModified.isValid());
    const textmark::ParsedTemplate parsed = textmark::ParseTemplate(QStringLiteral("{Fotograf} {Dateiname} {Jahr}"));
    // The empty {Fotograf} leaves no leading blank. The file was just written, so its year is
    // expected to be the current one.
    EXPECT_EQ(textmark::FillTemplate(parsed, read.metadata),
              QStringList{QStringLiteral("kaputt %1").arg(QDate::currentDate().year())});
}
