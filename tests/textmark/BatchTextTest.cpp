// A text mark in the batch run: each photograph gets its own data, a photograph without
// Exif its fallbacks, one whose metadata cannot be read empty fields and a note.

#include "batch/BatchRunner.h"
#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "batch/PhotoMark.h"

#include <exiv2/exiv2.hpp>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace bildsiegel;

namespace {

// Builds a deterministic picture in which red rises with x and green with y, so any drawn text
// changes pixels. At x = 160 of a 320-wide image, red is 160 × 255 / 320 = 127.
QImage Gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, 90));
    return image;
}

// What the batch run must have written: the photograph composed with these lines.
QImage ComposedWith(const QString& photoPath, const QStringList& lines, const textmark::TextMarkStyle& style,
                    const WatermarkSettings& settings) {
    // Reads and composes without the batch runner, using a fresh cache, so a match with the
    // written file shows the run drew exactly these lines with this style and these settings.
    QImage image = imaging::ReadImage(photoPath).image;
    textmark::TextMarkCache cache(style);
    ImageView view = imaging::ViewOf(image);
    textmark::ComposeTextMark(view, cache, lines, settings);
    // Both sides of every comparison are brought to Format_RGB32, so they share one pixel format.
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Each test photograph gets its own metadata case: the PNG gets Exif tags through exiv2, the
// second PNG has none, and the PPM is a format exiv2 cannot read. All three must still be written,
// and each must carry its own filled-in lines.
TEST(BatchTextMark, FillsEachPhotoFromItsOwnMetadata) {
    QTemporaryDir in, out;
    const QString withExif = in.filePath(QStringLiteral("mit.png"));
    const QString withoutExif = in.filePath(QStringLiteral("ohne.png"));
    const QString unreadable = in.filePath(QStringLiteral("roh.ppm"));  // a format exiv2 does not know
    ASSERT_TRUE(Gradient(320, 200).save(withExif));
    ASSERT_TRUE(Gradient(200, 320).save(withoutExif));
    ASSERT_TRUE(Gradient(240, 240).save(unreadable));
    {
        // The Artist and the original date are added afterwards with exiv2. The block ends the
        // exiv2 handle before the run opens the same file.
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(withExif).toStdString());
        image->readMetadata();
        image->exifData()["Exif.Image.Artist"] = "Anna Beispiel";
        image->exifData()["Exif.Photo.DateTimeOriginal"] = "2019:05:06 07:08:09";
        image->writeMetadata();
    }
    // The photo without Exif takes its year from the file's modification time, read here rather
    // than assumed to be the current year.
    const int fileYear = QFileInfo(withoutExif).lastModified().date().year();

    BatchRequest request;

    // There is one mark slot; its optional text is set below and is later read through the arrow
    // as text->style.
    request.marks.resize(1);
    request.files = {withExif, withoutExif, unreadable};
    request.outputFolder = out.path();
    // The newline splits the template into two lines. The expected values below show {Dateiname}
    // as the name without its extension, for example "mit".
    request.marks[0].text = textmark::TextMark{QStringLiteral("© {Jahr} {Fotograf}\n{Dateiname}"), {}};
    request.marks[0].settings.shadow = true;
    request.marks[0].settings.anchor = WatermarkAnchor::BottomRight;
    // The run is asked to go on after a file error. The test still expects the third file to be
    // written, carrying only a note.
    request.continueAfterError = true;

    // These rows are read only after waitForFinished returns, in the order the signals arrived.
    std::vector<std::pair<FileStatus, QString>> rows;
    BatchRunner runner;
    QObject::connect(&runner, &BatchRunner::fileFinished,
                     [&](int, const QString&, FileStatus status, const QString& message, const QImage&) {
                         rows.emplace_back(status, message);
                     });
    ASSERT_TRUE(runner.start(request));
    runner.waitForFinished();

    // There is exactly one row per file, in request order. The first two have no message; the
    // third is written but has a message that names the file.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, FileStatus::Written);
    EXPECT_TRUE(rows[0].second.isEmpty()) << rows[0].second.toStdString();
    EXPECT_EQ(rows[1].first, FileStatus::Written);
    EXPECT_TRUE(rows[1].second.isEmpty()) << rows[1].second.toStdString();
    EXPECT_EQ(rows[2].first, FileStatus::Written);
    EXPECT_TRUE(rows[2].second.contains(QStringLiteral("roh.ppm"))) << rows[2].second.toStdString();

    // The Exif photo takes 2019 from DateTimeOriginal, plus its Artist. The other two take their
    // file's year, and with no photographer the expected line ends after the year without a
    // trailing blank.
    const struct {
        QString photo;
        QStringList lines;
    } expected[] = {
        {withExif, {QStringLiteral("© 2019 Anna Beispiel"), QStringLiteral("mit")}},
        {withoutExif, {QStringLiteral("© %1").arg(fileYear), QStringLiteral("ohne")}},
        {unreadable, {QStringLiteral("© %1").arg(QFileInfo(unreadable).lastModified().date().year()), QStringLiteral("roh")}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.photo.toStdString());
        // The output keeps the input's file name inside the output folder.
        const QImage written = imaging::ReadImage(QDir(out.path()).filePath(QFileInfo(e.photo).fileName())).image;
        const QImage wanted = ComposedWith(e.photo, e.lines, request.marks[0].text->style, request.marks[0].settings);
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), wanted);
        // The compose must really change the photograph; otherwise the equality check above would
        // prove nothing.
        EXPECT_NE(wanted, imaging::ReadImage(e.photo).image.convertToFormat(QImage::Format_RGB32));
    }
}

// A JPEG at its own quality keeps every pixel away from the text exactly (its blocks are
// copied, not encoded again), and under the text it is the full compose up to JPEG's loss.
TEST(BatchTextMark, AJpegKeepsItsPixelsAwayFromTheText) {
    // A JPEG at quality 90 with an Artist tag, marked at bottom right. Rows well above the mark
    // must match the original exactly, and the strip under the mark must be close to the reference
    // compose by PSNR.
    QTemporaryDir in, out;
    const QString photo = in.filePath(QStringLiteral("bild.jpg"));
    QImage source = Gradient(320, 240);
    for (int y = 0; y < source.height(); y += 3)  // some detail, so that a re-encode would show
        for (int x = (y * 7) % 5; x < source.width(); x += 5)
            source.setPixel(x, y, qRgb(250, 250, 250));
    ASSERT_TRUE(source.save(photo, "JPEG", 90));
    {
        // The Artist tag becomes {Fotograf}, giving the single line "© Anna Beispiel".
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(photo).toStdString());
        image->readMetadata();
        image->exifData()["Exif.Image.Artist"] = "Anna Beispiel";
        image->writeMetadata();
    }
    BatchRequest request;
    request.marks.resize(1);
    request.files = {photo};
    request.outputFolder = out.path();
    request.marks[0].text = textmark::TextMark{QStringLiteral("© {Fotograf}"), {}};
    request.marks[0].settings.shadow = true;
    request.marks[0].settings.anchor = WatermarkAnchor::BottomRight;
    BatchRunner runner;
    // Starts as Failed, so a missing fileFinished signal also fails the assertion below.
    FileStatus status = FileStatus::Failed;
    QObject::connect(&runner, &BatchRunner::fileFinished,
                     [&](int, const QString&, FileStatus s, const QString&, const QImage&) { status = s; });
    ASSERT_TRUE(runner.start(request));
    runner.waitForFinished();
    ASSERT_EQ(status, FileStatus::Written);

    const QStringList lines = {QStringLiteral("© Anna Beispiel")};
    textmark::TextMarkCache cache(request.marks[0].text->style);
    // Repeats the placement with the same style, photo size and settings to find the first row the
    // mark covers.
    const auto mark = cache.markFor(lines, {320, 240}, request.marks[0].settings);
    ASSERT_TRUE(mark);
    const auto placed = mark->prepared({320, 240}, request.marks[0].settings);
    const int markTop = PlacedBounds(*placed).topLeft.y;
    // The MCU row above the text's first one may differ where a decoder smooths chroma
    // across the MCU border; everything above it must not.
    const int keptRows = (markTop / 16 - 1) * 16;
    // Ensures at least four 16-row MCU rows are compared exactly, so the check cannot pass on a
    // tiny strip.
    ASSERT_GE(keptRows, 64);

    const QImage written = imaging::ReadImage(QDir(out.path()).filePath(QStringLiteral("bild.jpg"))).image;
    const QImage original = imaging::ReadImage(photo).image;
    ASSERT_EQ(written.size(), original.size());
    EXPECT_EQ(written.copy(0, 0, 320, keptRows), original.copy(0, 0, 320, keptRows));
    const QImage wanted = ComposedWith(photo, lines, request.marks[0].text->style, request.marks[0].settings);
    // Sums squared differences over the blue, green and red bytes (shifts 0, 8 and 16) for every
    // row from markTop down.
    double sum = 0;
    for (int y = markTop; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (const int shift : {0, 8, 16}) {
                const double d = int((written.pixel(x, y) >> shift) & 255) - int((wanted.pixel(x, y) >> shift) & 255);
                sum += d * d;
            }
    // PSNR is 10·log10(255² / mean squared error), where the mean is taken over 3 channels × 320
    // columns × the compared rows.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * 320 * (240 - markTop))));
    // The full path's own encoding at the source's tables reaches about 32 dB on this detail.
    EXPECT_GT(psnr, 30.0) << psnr;
    // The strip under the mark must differ from the original, so the text was really drawn.
    EXPECT_NE(written.copy(0, markTop, 320, 240 - markTop), original.copy(0, markTop, 320, 240 - markTop));
}

TEST(BatchTextMark, ATemplateErrorEndsTheRunBeforeAnyPhoto) {
    QTemporaryDir in, out;
    const QString photo = in.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(Gradient(50, 50).save(photo));
    BatchRequest request;
    request.marks.resize(1);
    request.files = {photo};
    request.outputFolder = out.path();
    // "{Fotografin}" is not one of the fields the other tests fill. The run must fail and name it.
    request.marks[0].text = textmark::TextMark{QStringLiteral("{Fotografin}"), {}};
    // Starts as Completed, so the check for Failed only passes if the finished signal arrives.
    RunEnd end = RunEnd::Completed;
    QString message;
    BatchRunner runner;
    // The comma operator assigns both captured values in one statement.
    QObject::connect(&runner, &BatchRunner::finished, [&](RunEnd e, const QString& m) { end = e, message = m; });
    ASSERT_TRUE(runner.start(request));
    runner.waitForFinished();
    EXPECT_EQ(end, RunEnd::Failed);
    EXPECT_TRUE(message.contains(QStringLiteral("{Fotografin}")));
    // The output folder stays empty: the template error ends the run before any photo is written.
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}
