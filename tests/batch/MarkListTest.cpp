// Several marks on one photograph: each at its own place, laid in list order (the later
// on top), on every route a photograph can take; one mark gives the bytes it always gave.

#include "batch/PhotoMark.h"
#include "batch/ProcessPhoto.h"
#include "imaging/ImageReader.h"
#include "imaging/JpegKeepingBlocks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

namespace bildsiegel {
namespace {

constexpr QRgb kRed = qRgb(230, 20, 20);
constexpr QRgb kBlue = qRgb(20, 20, 230);
constexpr QRgb kGrey = qRgb(128, 128, 128);

// The route a photograph takes: a PNG is composed whole, a JPEG at its own quality keeps
// the blocks no mark reaches, a JPEG at a fixed quality is decoded and encoded whole.
struct Route {
    const char* name;
    const char* extension;
    std::optional<int> quality;
    JpegRoute expected;
};
const Route kRoutes[] = {
    {"png", "png", std::nullopt, JpegRoute::None},
    {"jpeg_blocks", "jpg", std::nullopt, JpegRoute::KeptBlocks},
    {"jpeg_full", "jpg", 90, JpegRoute::Full},
};

class MarkListTest : public ::testing::TestWithParam<Route> {
protected:
    void SetUp() override {
        QImage photo(160, 120, QImage::Format_RGB32);
        photo.fill(kGrey);
        photo_ = dir_.filePath(QStringLiteral("foto.") + QLatin1String(GetParam().extension));
        ASSERT_TRUE(photo.save(photo_, nullptr, 95));
        red_ = Mark(QStringLiteral("rot.png"), kRed);
        blue_ = Mark(QStringLiteral("blau.png"), kBlue);
    }

    QString Mark(const QString& name, QRgb colour) {
        QImage mark(24, 24, QImage::Format_ARGB32);
        mark.fill(colour);
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(mark.save(path));
        return path;
    }

    static WatermarkSettings At(WatermarkAnchor anchor) {
        WatermarkSettings settings;
        settings.anchor = anchor;
        settings.fitToPhoto = false;
        settings.visibility = 255;
        return settings;
    }

    // The photograph with `marks` laid on, as written and read back.
    QImage Written(const std::vector<std::pair<const LoadedMark*, WatermarkSettings>>& marks) {
        std::vector<MarkToLay> laid;
        for (const auto& [mark, settings] : marks)
            laid.push_back({mark->photoMark(), settings});
        OutputChoices output;
        output.jpegQuality = GetParam().quality;
        const QString folder = dir_.filePath(QStringLiteral("out%1").arg(++runs_));
        EXPECT_TRUE(QDir().mkpath(folder));
        const PhotoOutcome outcome = ProcessPhoto(photo_, folder, laid, output);
        EXPECT_EQ(outcome.status, FileStatus::Written) << outcome.message.toStdString();
        EXPECT_EQ(outcome.facts.jpegRoute, GetParam().expected);
        return imaging::ReadImage(outcome.writtenPath).image.convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir_;
    QString photo_, red_, blue_;
    int runs_ = 0;
};

// Near enough for a JPEG's rounding, far from every other colour used here.
::testing::AssertionResult Near(const QImage& image, int x, int y, QRgb want) {
    const QRgb got = image.pixel(x, y);
    if (std::abs(qRed(got) - qRed(want)) <= 24 && std::abs(qGreen(got) - qGreen(want)) <= 24 &&
        std::abs(qBlue(got) - qBlue(want)) <= 24)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << got << " instead of " << want;
}

TEST_P(MarkListTest, EachMarkLiesAtItsOwnAnchor) {
    const LoadedMark red = LoadMark(std::nullopt, red_), blue = LoadMark(std::nullopt, blue_);
    ASSERT_TRUE(red.loaded() && blue.loaded());
    const QImage image = Written({{&red, At(WatermarkAnchor::TopLeft)}, {&blue, At(WatermarkAnchor::BottomRight)}});
    EXPECT_TRUE(Near(image, 12, 12, kRed));
    EXPECT_TRUE(Near(image, 147, 107, kBlue));
    EXPECT_TRUE(Near(image, 80, 60, kGrey));
    EXPECT_TRUE(Near(image, 147, 12, kGrey));
}

TEST_P(MarkListTest, TheLaterMarkLiesOnTop) {
    const LoadedMark red = LoadMark(std::nullopt, red_), blue = LoadMark(std::nullopt, blue_);
    ASSERT_TRUE(red.loaded() && blue.loaded());
    EXPECT_TRUE(Near(Written({{&red, At(WatermarkAnchor::Center)}, {&blue, At(WatermarkAnchor::Center)}}), 80, 60, kBlue));
    EXPECT_TRUE(Near(Written({{&blue, At(WatermarkAnchor::Center)}, {&red, At(WatermarkAnchor::Center)}}), 80, 60, kRed));
    // Half visible on top: both show.
    WatermarkSettings half = At(WatermarkAnchor::Center);
    half.visibility = 128;
    const QImage mixed = Written({{&red, At(WatermarkAnchor::Center)}, {&blue, half}});
    EXPECT_TRUE(Near(mixed, 80, 60, qRgb(125, 20, 125)));
}

// A text whose every field is missing draws nothing; the photograph still gets the other
// mark. Only when no mark draws anything is it refused, before a file is written.
TEST_P(MarkListTest, NothingDrawnOnlyWhenNoMarkDraws) {
    const LoadedMark red = LoadMark(std::nullopt, red_);
    const LoadedMark empty = LoadMark(textmark::TextMark{QStringLiteral("{Fotograf}"), {}}, {});
    ASSERT_TRUE(red.loaded() && empty.loaded());
    EXPECT_TRUE(Near(Written({{&empty, At(WatermarkAnchor::Center)}, {&red, At(WatermarkAnchor::TopLeft)}}), 12, 12, kRed));

    const MarkToLay nothing[] = {{empty.photoMark(), At(WatermarkAnchor::Center)},
                                 {empty.photoMark(), At(WatermarkAnchor::TopLeft)}};
    OutputChoices output;
    output.jpegQuality = GetParam().quality;
    const QString folder = dir_.filePath(QStringLiteral("leer"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const PhotoOutcome outcome = ProcessPhoto(photo_, folder, nothing, output);
    EXPECT_EQ(outcome.status, FileStatus::Failed);
    EXPECT_EQ(outcome.facts.problem.code, imaging::ProblemCode::MarkDrawsNothing);
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

INSTANTIATE_TEST_SUITE_P(Routes, MarkListTest, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& route) { return std::string(route.param.name); });

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A run of one mark keeps the block path's own call: the bytes of the one-mark writer.
TEST(OneMark, GivesTheBlockPathsOwnBytes) {
    QTemporaryDir dir;
    QImage photo(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            photo.setPixel(x, y, qRgb(x, y * 2, (x + y) % 256));
    const QString source = dir.filePath(QStringLiteral("foto.jpg"));
    ASSERT_TRUE(photo.save(source, nullptr, 92));
    QImage markImage(30, 12, QImage::Format_ARGB32);
    markImage.fill(qRgba(255, 255, 255, 140));
    const QString markPath = dir.filePath(QStringLiteral("siegel.png"));
    ASSERT_TRUE(markImage.save(markPath));
    const LoadedMark mark = LoadMark(std::nullopt, markPath);
    ASSERT_TRUE(mark.loaded());
    WatermarkSettings settings;
    settings.anchor = WatermarkAnchor::BottomRight;
    settings.sizePercent = 30;

    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("list"))));
    const MarkToLay one[] = {{mark.photoMark(), settings}};
    const PhotoOutcome outcome = ProcessPhoto(source, dir.filePath(QStringLiteral("list")), one);
    ASSERT_EQ(outcome.facts.jpegRoute, JpegRoute::KeptBlocks);

    const QString direct = dir.filePath(QStringLiteral("direkt.jpg"));
    const auto placed = [&](Size upright, const ColourConversion* colours) {
        return mark.image->prepared(upright, settings, colours);
    };
    ASSERT_TRUE(imaging::WriteJpegKeepingBlocks(source, direct, placed, mark.image->colourProfile(), settings.visibility)
                    .applied);
    EXPECT_EQ(Bytes(outcome.writtenPath), Bytes(direct));
}

}  // namespace
}  // namespace bildsiegel
