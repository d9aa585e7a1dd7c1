// Colour-managed marks through the whole batch path: a tagged photograph gets the mark in
// its own colour space, an untagged or sRGB one the same bytes as without colour
// management.

#include "Fixtures.h"
#include "batch/ProcessPhoto.h"
#include "imaging/MarkColours.h"
#include "batch/PhotoMark.h"
#include "textmark/TextTemplate.h"

#include <lcms2.h>

#include <QColorSpace>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace bildsiegel;

namespace {

// Little CMS's own answer for one sRGB colour in `target`, relative colorimetric with
// black point compensation.
QRgb LcmsFromSrgb(QRgb colour, const QByteArray& target) {
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = cmsOpenProfileFromMem(target.constData(), cmsUInt32Number(target.size()));
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION);
    const uchar in[3] = {uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour))};
    uchar out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    return qRgb(out[0], out[1], out[2]);
}

// The ICC profile a written file carries, as exiv2 reads it.
QByteArray IccOf(const QString& path) {
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    if (!image->iccProfileDefined())
        return {};
    return QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_), int(image->iccProfile()->size_));
}

QByteArray GreyProfile() {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(grey, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(grey, bytes.data(), &size);
    cmsCloseProfile(grey);
    return bytes;
}

QStringList pathLog;  // the path log's lines about colour profiles

void KeepProfileLines(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QByteArray(context.category) == "bildsiegel.jpeg" && message.contains(QLatin1String("profile")))
        pathLog << message;
}

QRgb LcmsToSrgb(QRgb colour, const QByteArray& source) {
    cmsHPROFILE from = cmsOpenProfileFromMem(source.constData(), cmsUInt32Number(source.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION);
    const uchar in[3] = {uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour))};
    uchar out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    return qRgb(out[0], out[1], out[2]);
}

bool Within(QRgb a, QRgb b, int levels) {
    return std::abs(qRed(a) - qRed(b)) <= levels && std::abs(qGreen(a) - qGreen(b)) <= levels &&
           std::abs(qBlue(a) - qBlue(b)) <= levels;
}

}  // namespace

class MarkColoursTest : public QObject {
    Q_OBJECT

private slots:
    void markTakesThePhotosColourSpace_data() {
        QTest::addColumn<QColorSpace>("photoSpace");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<QString>("format");
        QTest::newRow("untagged") << QColorSpace() << false << "png";
        QTest::newRow("sRGB") << QColorSpace(QColorSpace::SRgb) << false << "png";
        QTest::newRow("Adobe RGB") << QColorSpace(QColorSpace::AdobeRgb) << true << "png";
        QTest::newRow("Display P3") << QColorSpace(QColorSpace::DisplayP3) << true << "png";
        // A JPEG keeps its blocks away from the mark and re-encodes only those under it.
        QTest::newRow("Adobe RGB JPEG") << QColorSpace(QColorSpace::AdobeRgb) << true << "jpg";
    }

    void markTakesThePhotosColourSpace() {
        QFETCH(QColorSpace, photoSpace);
        QFETCH(bool, converted);
        QFETCH(QString, format);
        const QString name = QStringLiteral("photo.") + format;
        const bool jpeg = format == QLatin1String("jpg");
        QTemporaryDir dir;
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(qRgb(128, 128, 128));
        if (photoSpace.isValid())
            photo.setColorSpace(photoSpace);
        QVERIFY(photo.save(dir.filePath(name), nullptr, 100));

        Image mark = Image::allocate(16, 16, false);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uchar* p = mark.view().row(y) + 4 * x;
                p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;  // pure sRGB red
            }
        WatermarkCache cache(std::move(mark));
        WatermarkSettings settings;
        settings.fitToPhoto = false;
        settings.visibility = 255;
        QDir(dir.path()).mkdir("out");
        const PhotoOutcome outcome = ProcessPhoto(dir.filePath(name), dir.filePath("out"), cache, settings);
        QCOMPARE(outcome.status, FileStatus::Written);

        QImage written(dir.filePath("out/" + name));
        QVERIFY(!written.isNull());
        QCOMPARE(written.colorSpace().isValid(), photoSpace.isValid());  // the profile is kept
        const QRgb expected = converted ? LcmsFromSrgb(qRgb(255, 0, 0), photoSpace.iccProfile()) : qRgb(255, 0, 0);
        if (converted)
            QVERIFY(qRed(expected) < 250 || qGreen(expected) > 5);  // the conversion is visible at all
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool underMark = x >= 24 && x < 40 && y >= 16 && y < 32;
                const QRgb pixel = written.pixel(x, y);
                const bool nearEdge = x >= 22 && x < 42 && y >= 14 && y < 34 && !(x >= 26 && x < 38 && y >= 18 && y < 30);
                if (jpeg && nearEdge)
                    continue;  // a decoder smooths chroma across the mark's edge
                if (jpeg)  // JPEG's loss, at quality 100
                    QVERIFY2(Within(pixel, underMark ? expected : qRgb(128, 128, 128), 3),
                             qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel, 0, 16).arg(x).arg(y)));
                else if (!underMark)
                    QCOMPARE(pixel, qRgb(128, 128, 128));
                else if (converted)
                    QVERIFY2(Within(pixel, expected, 1), qPrintable(QString::number(pixel, 16)));
                else
                    QCOMPARE(pixel, expected);  // bit-identical to composing without colour management
            }
    }

    // A text's colour is chosen in sRGB numbers like an untagged watermark's.
    void textMarkTakesThePhotosColourSpace_data() {
        QTest::addColumn<QColorSpace>("photoSpace");
        QTest::newRow("untagged") << QColorSpace();
        QTest::newRow("Display P3") << QColorSpace(QColorSpace::DisplayP3);
    }

    void textMarkTakesThePhotosColourSpace() {
        QFETCH(QColorSpace, photoSpace);
        QTemporaryDir dir;
        QImage photo(240, 120, QImage::Format_RGB32);
        photo.fill(qRgb(128, 128, 128));
        photo.setColorSpace(photoSpace);
        QVERIFY(photo.save(dir.filePath("photo.png")));
        textmark::TextMarkStyle style;
        style.colour = QColor(255, 0, 0);
        style.fontPixelSize = 80;
        textmark::TextMarkCache cache(style);
        const textmark::ParsedTemplate parsed = textmark::ParseTemplate(QStringLiteral("HI"));
        WatermarkSettings settings;
        settings.fitToPhoto = false;
        settings.visibility = 255;
        QDir(dir.path()).mkdir("out");
        const PhotoOutcome outcome =
            ProcessPhoto(dir.filePath("photo.png"), dir.filePath("out"), PhotoMark(cache, parsed), settings);
        QCOMPARE(outcome.status, FileStatus::Written);

        const QImage written(dir.filePath("out/photo.png"));
        const QRgb expected = photoSpace.isValid() ? LcmsFromSrgb(qRgb(255, 0, 0), photoSpace.iccProfile()) : qRgb(255, 0, 0);
        int covered = 0, rawRed = 0;  // pixels inside the strokes; pixels with the unconverted numbers
        for (int y = 0; y < written.height(); ++y)
            for (int x = 0; x < written.width(); ++x) {
                covered += Within(written.pixel(x, y), expected, 1) ? 1 : 0;
                rawRed += written.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
            }
        QVERIFY2(covered > 200, qPrintable(QString::number(covered)));
        if (photoSpace.isValid())
            QCOMPARE(rawRed, 0);
    }

    // Profiles Qt cannot read still colour the mark: a table-based RGB one, a grey one (in
    // colour, for a coloured mark, with an RGB profile of its greys). One Little CMS cannot
    // read either is carried unchanged, the mark goes on as it is, and the path log says so once.
    void everyReadableProfileColoursTheMark_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("keepBlocks");
        QTest::addColumn<bool>("png");
        for (const bool keep : {true, false}) {
            const char* route = keep ? " keeping blocks" : " encoded anew";
            QTest::newRow(QByteArray("table RGB").append(route).constData()) << "table" << keep << false;
            QTest::newRow(QByteArray("grey").append(route).constData()) << "grey" << keep << false;
            QTest::newRow(QByteArray("unreadable").append(route).constData()) << "unreadable" << keep << false;
        }
        // PNG carries no profile Qt cannot read: the photograph comes into sRGB, mark and all.
        QTest::newRow("table RGB to PNG") << "table" << false << true;
    }

    void everyReadableProfileColoursTheMark() {
        QFETCH(QString, profile);
        QFETCH(bool, keepBlocks);
        QFETCH(bool, png);
        const bool grey = profile == QLatin1String("grey");
        QByteArray icc = profile == QLatin1String("table") ? imaging::testing::LutRgbProfile()
                         : grey                            ? GreyProfile()
                                                           : imaging::testing::BareIccProfile("RGB ");
        if (profile == QLatin1String("unreadable"))  // its own bytes per row: each is met for the first time
        {
            icc = icc.left(40) + QByteArray(QTest::currentDataTag()) + QByteArray(100, 'x');
            for (int i = 0; i < 4; ++i)  // a header that tells the true size, tags that make no sense
                icc[i] = char(quint32(icc.size()) >> (24 - 8 * i));
        }
        QTemporaryDir dir;
        QImage photo(64, 48, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        photo.fill(grey ? QColor(128, 128, 128) : QColor(128, 128, 128));
        const QString source = dir.filePath("photo.jpg");
        imaging::testing::WriteBytes(source,
                                     imaging::testing::WithIccSegment(imaging::testing::Encode(photo, "jpg", 100), icc));

        Image mark = Image::allocate(16, 16, false);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uchar* p = mark.view().row(y) + 4 * x;
                p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;  // pure sRGB red
            }
        WatermarkCache cache(std::move(mark));
        WatermarkSettings settings;
        settings.fitToPhoto = false;
        settings.visibility = 255;
        QDir(dir.path()).mkdir("out");
        pathLog.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("bildsiegel.jpeg.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(KeepProfileLines);
        OutputChoices output;
        output.format = png ? OutputFormat::Png : OutputFormat::Same;
        output.jpegQuality = keepBlocks || png ? std::nullopt : std::optional<int>(95);
        const PhotoOutcome outcome = ProcessPhoto(source, dir.filePath("out"), cache, settings, output);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules({});
        QCOMPARE(outcome.status, FileStatus::Written);

        if (png) {
            const QImage image(dir.filePath("out/photo.png"));
            QCOMPARE(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
            QVERIFY(Within(image.pixel(32, 24), qRgb(255, 0, 0), 1));
            const QRgb expected = LcmsToSrgb(qRgb(128, 128, 128), icc);  // within JPEG's loss at 100
            QVERIFY2(Within(image.pixel(4, 4), expected, 2), qPrintable(QString::number(image.pixel(4, 4), 16)));
            return;
        }
        const QString written = dir.filePath("out/photo.jpg");
        const QByteArray writtenIcc = IccOf(written);
        QRgb expected = qRgb(255, 0, 0);
        if (profile == QLatin1String("table")) {
            QVERIFY(!QColorSpace::fromIccProfile(icc).isValid());  // beyond Qt
            QCOMPARE(writtenIcc, icc);
            expected = LcmsFromSrgb(expected, icc);
            QVERIFY(qRed(expected) < 250 || qGreen(expected) > 5);  // the conversion is visible at all
        } else if (grey) {
            QCOMPARE(writtenIcc.mid(16, 4), QByteArray("RGB "));
            expected = LcmsFromSrgb(expected, writtenIcc);
        } else {
            QCOMPARE(writtenIcc, icc);  // carried unchanged
            QCOMPARE(pathLog.size(), 1);
        }
        const QImage image(written);
        QVERIFY(!image.isNull());
        QVERIFY(!image.isGrayscale());
        const QRgb pixel = image.pixel(32, 24);
        QVERIFY2(Within(pixel, expected, 4), qPrintable(QStringLiteral("%1 for %2").arg(pixel, 0, 16).arg(expected, 0, 16)));
        QVERIFY2(Within(image.pixel(4, 4), qRgb(128, 128, 128), 2), qPrintable(QString::number(image.pixel(4, 4), 16)));
    }

    void conversionsAreSharedAndUnparsableProfilesCountAsNone() {
        const QColorSpace adobe(QColorSpace::AdobeRgb);
        const auto first = imaging::MarkConversionFor(adobe, {});
        QVERIFY(first);
        QCOMPARE(imaging::MarkConversionFor(adobe, {}).get(), first.get());
        QVERIFY(imaging::MarkConversionFor(QColorSpace(QColorSpace::SRgb), {}) == nullptr);
        QVERIFY(imaging::MarkConversionFor(QColorSpace(), {}) == nullptr);
        // A watermark profile Little CMS cannot parse counts as none, that is sRGB.
        const auto unparsable = imaging::MarkConversionFor(adobe, std::string("not an ICC profile at all"));
        QVERIFY(unparsable);
        uchar red[4] = {0, 0, 255, 200}, same[4] = {0, 0, 255, 200};
        unparsable->convert(ImageView{red, 1, 1, 4, true});
        first->convert(ImageView{same, 1, 1, 4, true});
        QCOMPARE(QByteArray(reinterpret_cast<char*>(red), 4), QByteArray(reinterpret_cast<char*>(same), 4));
        QCOMPARE(red[3], uchar(200));  // alpha untouched
        // The same profile on both sides needs no conversion.
        QVERIFY(imaging::MarkConversionFor(adobe, adobe.iccProfile().toStdString()) == nullptr);
    }

    // The conversion passes to Little CMS only pixels that differ from the one above and
    // from the one on their left, and skips blocks that repeat the row above; every pixel
    // must still come out as Little CMS converts it, with its own alpha, and the padding
    // after each row untouched.
    void everyPixelIsConvertedDespiteTheShortcuts() {
        const QColorSpace adobe(QColorSpace::AdobeRgb);
        const auto conversion = imaging::MarkConversionFor(adobe, {});
        QVERIFY(conversion);
        constexpr int width = 37, height = 7, stride = 4 * width + 8;  // blocks of 16 and a tail
        const auto runs = [](int x) { return x < 9 ? qRgb(255, 0, 0) : x < 20 ? qRgb(0, 90, 200) : qRgb(250, 250, 250); };
        const auto colourAt = [&](int x, int y) {
            switch (y) {
            case 1: return x >= 18 && x < 30 ? qRgb(10, 20, 30) : runs(x);  // a run begins where the row stops repeating
            case 3: case 4: return qRgb(7 * x, 255 - 6 * x, 5 * x + 3);  // each pixel its own; row 4 repeats row 3
            case 6: return x == 36 ? qRgb(1, 2, 3) : runs(x);  // only the last pixel differs from above
            default: return runs(x);  // row 2 also with other alpha than rows 0 and 5
            }
        };
        std::vector<uchar> pixels(std::size_t(stride) * height, 0xAB);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb colour = colourAt(x, y);
                uchar* p = pixels.data() + y * stride + 4 * x;
                p[0] = uchar(qBlue(colour)), p[1] = uchar(qGreen(colour)), p[2] = uchar(qRed(colour));
                p[3] = uchar(y == 2 ? 5 * x : 255 - x);
            }
        conversion->convert(ImageView{pixels.data(), width, height, stride, true});
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uchar* p = pixels.data() + y * stride + 4 * x;
                const QRgb expected = LcmsFromSrgb(colourAt(x, y), adobe.iccProfile());
                QVERIFY2(Within(qRgb(p[2], p[1], p[0]), expected, 1), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                QCOMPARE(p[3], uchar(y == 2 ? 5 * x : 255 - x));
            }
            for (int i = 4 * width; i < stride; ++i)
                QCOMPARE(pixels[std::size_t(y * stride + i)], uchar(0xAB));
        }
    }
};

QTEST_MAIN(MarkColoursTest)  // the text mark needs the fonts of a GUI application
#include "MarkColoursTest.moc"
