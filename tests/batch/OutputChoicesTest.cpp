// The choices for the written files: size, name, a taken name, metadata and format.

#include "batch/BatchRunner.h"
#include "batch/OutputChoices.h"
#include "imaging/EngineView.h"
#include "imaging/Exiv2Support.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"
#include "imaging/WatermarkFile.h"
#include "watermark/ComposeWatermark.h"
#include "watermark/LanczosResample.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <cmath>
#include <latch>
#include <set>
#include <thread>

namespace bildsiegel {
namespace {

// Gives every pixel its own colour: red rises with x, green with y, and blue is x·y mod 256. Any
// shift or blur from a resample therefore changes pixels. For example, at x = 200 in a width of
// 400, red is 200·255/400 = 127.
QImage Gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, (x * y) % 256));
    return image;
}

// The mark is half-transparent white (alpha 128), so a marked pixel lies about halfway between the
// photo and white. An exact image comparison sees whether the mark was laid and where.
QImage Mark() {
    QImage image(24, 10, QImage::Format_ARGB32);
    image.fill(qRgba(255, 255, 255, 128));
    return image;
}

TEST(ReducedSizeTest, ReducesTheLongerSideAndNeverEnlarges) {
    const struct {
        QSize photo;
        int max;
        QSize expected;
    } cases[] = {
        {{6000, 4000}, 1000, {1000, 667}},  // 666.67
        {{4000, 6000}, 1000, {667, 1000}},
        {{800, 600}, 1000, {800, 600}},     // smaller: never enlarged
        {{1000, 1000}, 1000, {1000, 1000}},
        {{6000, 4000}, 0, {6000, 4000}},    // "Originalgröße"
        {{8, 3}, 4, {4, 2}},                // 1.5: ties to even
        {{8, 5}, 4, {4, 2}},                // 2.5: ties to even
        {{1000, 1}, 10, {10, 1}},           // never below 1
    };
    // The trace names the photo size and limit of whichever case fails, since one test runs them
    // all.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo.width() << "x" << c.photo.height() << " max " << c.max);
        EXPECT_EQ(ReducedSize(c.photo, c.max), c.expected);
    }
}

// Per these cases, the suffix goes between the base name and the extension, and only the last dot
// starts the extension ("a.b.png" keeps "a.b"). Same, or a format the photo already has, keeps the
// original extension and its case (".JPG", ".tiff"). Any other format gets that format's own
// extension.
TEST(OutputFileNameTest, SuffixAndFormatMakeTheName) {
    const auto choices = [](const char* suffix, OutputFormat format) {
        OutputChoices c;
        c.nameSuffix = QString::fromUtf8(suffix);
        c.format = format;
        return c;
    };
    const struct {
        const char* photo;
        OutputChoices choices;
        const char* expected;
    } cases[] = {
        {"/photos/IMG_0001.jpg", {}, "IMG_0001.jpg"},
        {"/photos/IMG_0001.jpg", choices("_bildsiegel", OutputFormat::Same), "IMG_0001_bildsiegel.jpg"},
        {"/photos/IMG_0001.JPG", choices("", OutputFormat::Jpeg), "IMG_0001.JPG"},  // already JPEG
        {"/photos/scan.jpeg", choices("", OutputFormat::Png), "scan.png"},
        {"/photos/scan.tiff", choices("", OutputFormat::Tiff), "scan.tiff"},
        {"/photos/a.b.png", choices(" ©", OutputFormat::Webp), "a.b ©.webp"},
        {"/photos/logo.png", choices("-web", OutputFormat::Jpeg), "logo-web.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo);
        EXPECT_EQ(OutputFileName(QString::fromUtf8(c.photo), c.choices), QString::fromUtf8(c.expected));
    }
}

// OutputChoicesProblem returns an empty string for acceptable choices. Here it refuses a suffix
// with a slash, a backslash or a newline, and one of 101 characters. It refuses a limit below 0 or
// above kMaxLongestSide, and accepts 0 and 1.
TEST(OutputChoicesProblemTest, RefusesWhatTheFileSystemOrTheRunCannotTake) {
    const struct {
        QString suffix;
        int max;
        bool ok;
    } cases[] = {
        {QString(), 0, true},
        {QStringLiteral("_bildsiegel"), 2048, true},
        {QStringLiteral(" (Web) äöü"), 1, true},
        {QStringLiteral("a/b"), 0, false},
        {QStringLiteral("a\\b"), 0, false},
        {QStringLiteral("a\nb"), 0, false},
        {QString(101, QLatin1Char('x')), 0, false},
        {QString(), -1, false},
        {QString(), kMaxLongestSide + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix.toStdString() + " " + std::to_string(c.max));
        OutputChoices choices;
        choices.nameSuffix = c.suffix;
        choices.maxLongestSide = c.max;
        EXPECT_EQ(OutputChoicesProblem(choices).isEmpty(), c.ok) << OutputChoicesProblem(choices).toStdString();
    }
}

// The " (n)" goes before the last dot. A name with no dot, or whose only dot leads (".hidden"),
// gets the number at its end.
TEST(NumberedNameTest, NumberGoesBeforeTheExtension) {
    EXPECT_EQ(imaging::NumberedName("/out/IMG_0001.jpg", 2), "/out/IMG_0001 (2).jpg");
    EXPECT_EQ(imaging::NumberedName("/out/a.b.tif", 13), "/out/a.b (13).tif");
    EXPECT_EQ(imaging::NumberedName("/out/README", 2), "/out/README (2)");
    EXPECT_EQ(imaging::NumberedName("/out/.hidden", 2), "/out/.hidden (2)");
}

// Photos and outputs live in separate temporary folders, so the output folder holds only what a
// run wrote. The mark file sits beside the photos.
class OutputRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(photos_.isValid() && output_.isValid());
        markPath_ = photos_.filePath(QStringLiteral("mark.png"));
        ASSERT_TRUE(Mark().save(markPath_));
    }

    QString Photo(const QString& name, const QImage& image) {
        const QString path = photos_.filePath(name);
        EXPECT_TRUE(image.save(path, nullptr, 95));
        return path;
    }

    // Runs one photograph through the batch run; returns its status.
    FileStatus Run(const QString& photo, const OutputChoices& choices, QString* message = nullptr) {
        // A one-photo request on a single worker, so Run reports exactly this photo's fate.
        BatchRequest request;
        request.files = {photo};
        request.outputFolder = output_.path();
        request.marks = {{markPath_, std::nullopt, {}}};
        request.output = choices;
        request.workers = 1;
        // Starts as Failed. When a run ends before any file reports, as with a refused choice, the
        // caller still sees Failed.
        FileStatus status = FileStatus::Failed;
        BatchRunner runner;
        QObject::connect(&runner, &BatchRunner::fileFinished,
                         [&](int, const QString&, FileStatus s, const QString& m, const QImage&) {
                             status = s;
                             if (message)
                                 *message = m;
                         });
        // Only a run that did not complete passes its message on. That message carries the reason
        // a whole run was refused.
        QObject::connect(&runner, &BatchRunner::finished, [&](RunEnd end, const QString& m) {
            if (end != RunEnd::Completed && message)
                *message = m;
        });
        runner.start(request);
        // Both handlers capture locals by reference, so Run must not return before the runner has
        // finished.
        runner.waitForFinished();
        return status;
    }

    // `photo` reduced by the engine's Lanczos-3 and marked as any photo of that size.
    QImage ReducedAndMarked(QImage photo, QSize size) const {
        // Builds the expected output the way the run should: reduce with the engine's own
        // Lanczos-3, then compose the mark with default settings. Each row copies width·4 bytes,
        // the length of an RGB32 row.
        QImage expected(size, QImage::Format_RGB32);
        const Image reduced = ResampleLanczos3(imaging::ViewOf(photo), {size.width(), size.height()});
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(expected.scanLine(y), reduced.view().row(y), size_t(size.width()) * 4);
        Image mark;
        EXPECT_TRUE(imaging::LoadWatermark(markPath_, mark));
        WatermarkCache cache(std::move(mark));
        ImageView view = imaging::ViewOf(expected);
        ComposeWatermark(view, cache, WatermarkSettings{});
        return expected;
    }

    // Sorted by name and including hidden files, so a leftover temporary file would show up in the
    // list.
    QStringList Outputs() const { return QDir(output_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir photos_;
    QTemporaryDir output_;
    QString markPath_;
};

// The mark is laid onto the reduced photo, so the output equals the engine's Lanczos-3
// reduction composed as any photo of that size.
TEST_F(OutputRunTest, SizeReducesWithTheEngineBeforeTheMark) {
    // 400x300 at a limit of 100 gives 100x75. PNG is lossless, so the written image can be
    // compared for exact equality.
    const QImage source = Gradient(400, 300);
    const QString photo = Photo(QStringLiteral("big.png"), source);
    OutputChoices choices;
    choices.maxLongestSide = 100;
    ASSERT_EQ(Run(photo, choices), FileStatus::Written);

    const QImage expected = ReducedAndMarked(source, {100, 75});
    const QImage written = imaging::ReadImage(output_.filePath(QStringLiteral("big.png"))).image;
    ASSERT_EQ(written.size(), QSize(100, 75));
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), expected);

    // A photo smaller than the limit keeps its size.
    const QString small = Photo(QStringLiteral("small.png"), Gradient(60, 40));
    // 60x40 is under the limit of 100 and must be written at its own size, never enlarged.
    ASSERT_EQ(Run(small, choices), FileStatus::Written);
    EXPECT_EQ(imaging::ReadImage(output_.filePath(QStringLiteral("small.png"))).image.size(), QSize(60, 40));
}

// A JPEG reduced to a fraction of its size is decoded at half size by libjpeg's transform;
// the written photo has the size the full photo gives and looks like the full photo
// reduced, even with a saturated colour pattern.
TEST_F(OutputRunTest, AReducedJpegLooksLikeTheFullPhotoReduced) {
    // The odd size and the sine pattern in blue (128 ± 90) make a saturated, fast-changing
    // picture. Half-size decoding shows its errors most on such a picture.
    QImage source(803, 601, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 255 / 803, y * 255 / 601, int(128 + 90 * std::sin(x / 9.0) * std::cos(y / 7.0))));
    const QString photo = Photo(QStringLiteral("big.jpg"), source);
    OutputChoices choices;
    choices.maxLongestSide = 150;
    choices.format = OutputFormat::Png;
    ASSERT_EQ(Run(photo, choices), FileStatus::Written);

    // 601·150/803 = 112.27, so the expected size is 150x112.
    const QSize size = ReducedSize({803, 601}, 150);
    // The reference starts from the decoded JPEG, not from `source`, because saving at quality 95
    // already changed the pixels.
    const QImage expected = ReducedAndMarked(imaging::ReadImage(photo).image, size);
    const QImage written = imaging::ReadImage(output_.filePath(QStringLiteral("big.png"))).image;
    ASSERT_EQ(written.size(), size);
    // Sums squared differences over all three channels of every pixel to get the mean squared
    // error.
    double squares = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = written.pixel(x, y), b = expected.pixel(x, y);
            for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                squares += d * d;
        }
    // A PSNR above 40 dB means a mean squared error below 255²/10⁴ ≈ 6.5, about 2.5 levels RMS per
    // channel.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (3.0 * size.width() * size.height())));
    EXPECT_GT(psnr, 40.0);
}

// A file with the target name and content "mine" stands in the way before any run.
TEST_F(OutputRunTest, ATakenNameIsSkippedOrNumberedButNeverOverwritten) {
    const QString photo = Photo(QStringLiteral("IMG_0001.jpg"), Gradient(40, 30));
    QFile taken(output_.filePath(QStringLiteral("IMG_0001_bildsiegel.jpg")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();

    OutputChoices choices;
    choices.nameSuffix = QStringLiteral("_bildsiegel");
    // With the conflict choice left at its default, the run skips the photo and leaves the taken
    // file alone.
    EXPECT_EQ(Run(photo, choices), FileStatus::Skipped);
    EXPECT_EQ(Outputs(), QStringList{"IMG_0001_bildsiegel.jpg"});

    choices.onConflict = imaging::NameConflict::NewName;
    EXPECT_EQ(Run(photo, choices), FileStatus::Written);
    EXPECT_EQ(Run(photo, choices), FileStatus::Written);
    // Each NewName run takes the next free number, first (2) and then (3). The taken name sorts
    // last because a space (0x20) sorts before '.' (0x2E).
    EXPECT_EQ(Outputs(), (QStringList{"IMG_0001_bildsiegel (2).jpg", "IMG_0001_bildsiegel (3).jpg",
                                      "IMG_0001_bildsiegel.jpg"}));
    // Reading the taken file back proves neither numbered write replaced its content.
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "mine");
}

TEST_F(OutputRunTest, ABadChoiceEndsTheRunBeforeAnyFile) {
    const QString photo = Photo(QStringLiteral("a.jpg"), Gradient(40, 30));
    OutputChoices choices;
    choices.nameSuffix = QStringLiteral("../escape");
    QString message;
    // The suffix holds a slash, so the choice check refuses it and the whole run ends. The message
    // comes from `finished`, not from a file report.
    EXPECT_EQ(Run(photo, choices, &message), FileStatus::Failed);
    EXPECT_TRUE(message.contains(QStringLiteral("Namenszusatz"))) << message.toStdString();
    EXPECT_TRUE(Outputs().isEmpty());
    // The photos folder still holds just a.jpg and mark.png, so nothing was written beside the
    // sources either.
    EXPECT_TRUE(QDir(photos_.path()).entryList(QDir::Files).size() == 2);
}

TEST_F(OutputRunTest, EachFormatIsWrittenWithItsExtension) {
    // A translucent source, so each format shows whether alpha survives writing.
    QImage withAlpha(40, 30, QImage::Format_ARGB32);
    withAlpha.fill(qRgba(200, 20, 20, 100));
    const QString photo = Photo(QStringLiteral("logo.png"), withAlpha);
    const struct {
        OutputFormat format;
        const char* name;
        const char* qtFormat;
    } cases[] = {
        {OutputFormat::Same, "logo.png", "png"},   {OutputFormat::Jpeg, "logo.jpg", "jpeg"},
        {OutputFormat::Webp, "logo.webp", "webp"}, {OutputFormat::Tiff, "logo.tif", "tiff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputChoices choices;
        choices.format = c.format;
        ASSERT_EQ(Run(photo, choices), FileStatus::Written);
        QImageReader reader(output_.filePath(QString::fromLatin1(c.name)));
        // The reader judges the format by the file's bytes, not its name, so a PNG written under
        // ".jpg" would fail this check.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray(c.qtFormat));
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), QSize(40, 30));
        EXPECT_FALSE(back.hasAlphaChannel());  // composed photos are written opaque, as before
    }
}

// A JPEG whose position is in the Exif GPS directory, in XMP exif:GPS* and in the IPTC
// Extension's location, beside author, copyright and camera fields.
void AddMetadata(const QString& path) {
    // Exiv2 is prepared before the first file is opened.
    imaging::detail::EnsureExiv2Ready();
    auto image = imaging::detail::OpenExiv2File(path);
    image->readMetadata();
    // Fresh containers replace the metadata the saved JPEG had, so the test knows every key
    // present.
    Exiv2::ExifData exif;
    exif["Exif.Image.Artist"] = "Anna Beispiel";
    exif["Exif.Image.Copyright"] = "© 2026 Anna Beispiel";
    exif["Exif.Image.Make"] = "Kamerawerk";
    exif["Exif.Photo.DateTimeOriginal"] = "2026:12:13 14:05:00";
    exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLatitude"] = "52/1 31/1 0/1";
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.creator"] = "Anna Beispiel";
    xmp["Xmp.dc.rights"] = "© 2026 Anna Beispiel";
    xmp["Xmp.dc.description"] = "Am Brandenburger Tor";
    xmp["Xmp.exif.GPSLatitude"] = "52,31.0N";
    xmp["Xmp.exif.GPSLongitude"] = "13,22.6E";
    // The LocationCreated bag is declared first so that its first item's City can be set by the
    // indexed path below.
    Exiv2::XmpTextValue structure;
    structure.setXmpArrayType(Exiv2::XmpValue::xaBag);
    xmp.add(Exiv2::XmpKey("Xmp.iptcExt.LocationCreated"), &structure);
    xmp["Xmp.iptcExt.LocationCreated[1]/iptcExt:City"] = "Berlin";
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Byline"] = "Anna Beispiel";
    iptc["Iptc.Application2.City"] = "Berlin";
    image->setExifData(exif);
    image->setXmpData(xmp);
    image->setIptcData(iptc);
    image->writeMetadata();
}

// Collects the keys of the Exif, XMP and IPTC blocks together. The set keeps each key once.
std::set<std::string> KeysOf(const QString& path) {
    auto image = imaging::detail::OpenExiv2File(path);
    image->readMetadata();
    std::set<std::string> keys;
    for (const auto& datum : image->exifData())
        keys.insert(datum.key());
    for (const auto& datum : image->xmpData())
        keys.insert(datum.key());
    for (const auto& datum : image->iptcData())
        keys.insert(datum.key());
    return keys;
}

TEST_F(OutputRunTest, EachMetadataChoiceKeepsWhatItSays) {
    const QString photo = Photo(QStringLiteral("gps.jpg"), Gradient(40, 30));
    AddMetadata(photo);
    // Position counts the IPTC Extension city as a position. The IPTC City below is counted with
    // the rest instead.
    const std::set<std::string> position = {"Exif.GPSInfo.GPSLatitude", "Xmp.exif.GPSLatitude",
                                            "Xmp.exif.GPSLongitude",
                                            "Xmp.iptcExt.LocationCreated[1]/iptcExt:City"};
    const std::set<std::string> author = {"Exif.Image.Artist", "Exif.Image.Copyright", "Xmp.dc.creator",
                                          "Xmp.dc.rights", "Iptc.Application2.Byline"};
    const std::set<std::string> rest = {"Exif.Image.Make", "Exif.Photo.DateTimeOriginal", "Xmp.dc.description",
                                        "Iptc.Application2.City"};
    const struct {
        imaging::MetadataChoice choice;
        const char* suffix;
        bool keepsPosition;
        bool keepsRest;
    } cases[] = {
        {imaging::MetadataChoice::All, "_all", true, true},
        {imaging::MetadataChoice::WithoutGps, "_nogps", false, true},
        {imaging::MetadataChoice::AuthorAndCopyright, "_minimal", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        OutputChoices choices;
        choices.metadata = c.choice;
        // A distinct suffix per case keeps the three outputs from meeting a taken name, which
        // would make the run skip.
        choices.nameSuffix = QString::fromLatin1(c.suffix);
        ASSERT_EQ(Run(photo, choices), FileStatus::Written);
        const std::set<std::string> keys = KeysOf(output_.filePath(QStringLiteral("gps%1.jpg").arg(c.suffix)));
        for (const std::string& key : author)
            EXPECT_TRUE(keys.count(key)) << key;
        for (const std::string& key : position)
            EXPECT_EQ(keys.count(key) == 1, c.keepsPosition) << key;
        for (const std::string& key : rest)
            EXPECT_EQ(keys.count(key) == 1, c.keepsRest) << key;
        // Without position, no key may contain "GPS" at all. This also catches GPS keys outside
        // the position set, such as GPSVersionID and GPSLatitudeRef.
        if (!c.keepsPosition) {
            for (const std::string& key : keys)
                EXPECT_EQ(key.find("GPS"), std::string::npos) << key;
        }
    }
}

// Two writers (two runs, or two programs) that both want "race.png": with new names
// chosen, every file lands under a number of its own and none replaces another.
TEST(NewNameRaceTest, TwoWritersNeverTakeTheSameName) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("race.png"));
    constexpr int kEach = 12;
    // Report n belongs to the image of width 10 + n, so every written file can be traced to the
    // call that wrote it.
    std::vector<imaging::WriteReport> reports(2 * kEach);
    // Both threads wait at the latch and start writing together, so their name choices overlap.
    std::latch start(2);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            start.arrive_and_wait();
            for (int i = 0; i < kEach; ++i) {
                QImage image(10 + w * kEach + i, 5, QImage::Format_RGB32);  // recognisable by its width
                image.fill(Qt::gray);
                // Only the conflict choice is set, to NewName. The other fields of the options
                // stay at their defaults.
                reports[size_t(w * kEach + i)] =
                    imaging::WriteImageNoOverwrite(image, target, {}, {{}, imaging::NameConflict::NewName, {}, {}});
            }
        });
    for (auto& writer : writers)
        writer.join();

    std::set<QString> names;
    for (int n = 0; n < 2 * kEach; ++n) {
        const imaging::WriteReport& report = reports[size_t(n)];
        ASSERT_EQ(report.outcome, imaging::WriteOutcome::Written) << report.result.message.toStdString();
        // A name reported twice would mean two writes claimed the same file.
        EXPECT_TRUE(names.insert(report.writtenPath).second) << report.writtenPath.toStdString();
        // The width proves the file at the reported path holds this call's image, not one from the
        // other writer.
        EXPECT_EQ(QImage(report.writtenPath).width(), 10 + n) << report.writtenPath.toStdString();
    }
    // The first free numbers: race.png, race (2).png ... race (24).png.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2 * kEach);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("race (%1).png").arg(2 * kEach))));
}

}  // namespace
}  // namespace bildsiegel
