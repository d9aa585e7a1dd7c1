// A mark that adapts, as the run lays it: a picture with a derived or a given dark variant,
// a text with its colours swapped, an SVG with a derived or a given dark SVG, with and
// without a plate, measured from the composed
// pixels; a photograph of a run says which variant it got on either path (on the block
// path turned, progressive, or below another mark, the MCUs the chosen look does not
// reach kept); and a mark that does not adapt lays today's pixels.

#include "Fixtures.h"
#include "batch/PhotoMark.h"
#include "batch/ProcessPhoto.h"
#include "imaging/EngineView.h"
#include "watermark/BackingPlate.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

using namespace bildsiegel;

namespace {

enum class Under { Bright, Dark, MidGrey, HalfBright };
enum class Kind { DerivedPicture, GivenPicture, Text };

QImage Photo(Under under, int height = 100) {
    QImage photo(160, height, QImage::Format_RGB32);
    switch (under) {
    case Under::Bright: photo.fill(qRgb(246, 244, 240)); break;
    case Under::Dark: photo.fill(qRgb(18, 22, 30)); break;
    case Under::MidGrey: photo.fill(qRgb(118, 118, 118)); break;
    case Under::HalfBright: {
        photo.fill(qRgb(0, 0, 0));
        QPainter(&photo).fillRect(0, 0, 80, height, Qt::white);
        break;
    }
    }
    return photo;
}

// A white logo with a soft edge, or (the given dark file) the same shape in deep blue.
QImage Logo(QColor colour) {
    QImage logo(60, 40, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(2, 2, 56, 36));
    return logo;
}

struct Case {
    const char* name;
    Under under;
    Kind kind;
    bool plate;
    MarkVariant expected;
};

}  // namespace

class AdaptedMarkTest : public ::testing::TestWithParam<Case> {
protected:
    QTemporaryDir dir_;
};

TEST_P(AdaptedMarkTest, LaysTheVariantThatStandsOutMore) {
    const Case& c = GetParam();
    WatermarkSettings settings;
    settings.adapt = MarkAdaptation::LightDark;
    settings.plate = c.plate;
    settings.sizePercent = 40;
    settings.visibility = 255;
    ASSERT_TRUE(Logo(Qt::white).save(dir_.filePath(QStringLiteral("light.png"))));
    ASSERT_TRUE(Logo(QColor(10, 20, 90)).save(dir_.filePath(QStringLiteral("dark.png"))));
    std::optional<textmark::TextMark> text;
    if (c.kind == Kind::Text)
        text = textmark::TextMark{QStringLiteral("Bildsiegel"), {}};
    LoadedMark loaded = LoadMark(text, dir_.filePath(QStringLiteral("light.png")));
    ASSERT_TRUE(loaded.loaded()) << loaded.error.toStdString();
    ASSERT_TRUE(LoadDarkVariant(loaded, settings,
                                c.kind == Kind::GivenPicture ? dir_.filePath(QStringLiteral("dark.png")) : QString()));
    const PhotoMark mark = loaded.photoMark();

    const QImage original = Photo(c.under);
    const QString photoPath = dir_.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(original.save(photoPath, "JPEG", 100));
    QImage composed = original;
    ImageView view = imaging::ViewOf(composed);
    const PhotoMark::Composed laid = mark.compose(view, photoPath, settings);
    ASSERT_TRUE(laid.placed);
    ASSERT_TRUE(laid.variant.has_value());
    EXPECT_EQ(*laid.variant, c.expected);

    // The block path gets both looks to choose from itself, each with its plate.
    const PhotoMark::Looks looks = mark.looksOn(photoPath, {160, 100}, settings, nullptr);
    ASSERT_TRUE(looks.light.mark && looks.dark.mark);
    EXPECT_EQ(static_cast<bool>(looks.light.plate), c.plate);
    EXPECT_EQ(static_cast<bool>(looks.dark.plate), c.plate);
    const PhotoMark::Placed& chosen = c.expected == MarkVariant::Light ? looks.light : looks.dark;

    // Under the mark the photograph moved toward the chosen variant: lighter or darker.
    QImage plain = original;
    const double before = MeasureFootprint(imaging::ViewOf(plain), *laid.placed).luminance();
    const double after = MeasureFootprint(view, *laid.placed).luminance();
    if (c.expected == MarkVariant::Light)
        EXPECT_GT(after, before + 0.1) << before << " -> " << after;
    else
        EXPECT_LT(after, before - 0.05) << before << " -> " << after;
    // The plate shows beside the mark, in its padding, swapped with the variant.
    if (c.plate) {
        const PreparedWatermark& plate = *chosen.plate;
        const QRgb padding = composed.pixel(plate.position.x + plate.layer.width() / 2, plate.position.y + 2);
        const QRgb photo = original.pixel(plate.position.x + plate.layer.width() / 2, plate.position.y + 2);
        EXPECT_NE(padding, photo);
        if (c.expected == MarkVariant::Light)
            EXPECT_LE(qGray(padding), qGray(photo));  // black at half opacity darkens
        else
            EXPECT_GE(qGray(padding), qGray(photo));  // turned white, it lightens
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdaptedMarkTest,
    ::testing::Values(Case{"BrightDerived", Under::Bright, Kind::DerivedPicture, false, MarkVariant::Dark},
                      Case{"BrightGiven", Under::Bright, Kind::GivenPicture, false, MarkVariant::Dark},
                      Case{"BrightText", Under::Bright, Kind::Text, false, MarkVariant::Dark},
                      Case{"BrightDerivedOnPlate", Under::Bright, Kind::DerivedPicture, true, MarkVariant::Dark},
                      Case{"DarkDerived", Under::Dark, Kind::DerivedPicture, false, MarkVariant::Light},
                      Case{"DarkGivenOnPlate", Under::Dark, Kind::GivenPicture, true, MarkVariant::Light},
                      Case{"DarkText", Under::Dark, Kind::Text, false, MarkVariant::Light},
                      // #767676: black stands out a little more than white...
                      Case{"MidGreyDerived", Under::MidGrey, Kind::DerivedPicture, false, MarkVariant::Dark},
                      Case{"MidGreyTextOnPlate", Under::MidGrey, Kind::Text, true, MarkVariant::Dark},
                      // ...but not the deep blue of the given file.
                      Case{"MidGreyGiven", Under::MidGrey, Kind::GivenPicture, false, MarkVariant::Light},
                      Case{"HalfBrightDerived", Under::HalfBright, Kind::DerivedPicture, false, MarkVariant::Dark},
                      Case{"HalfBrightText", Under::HalfBright, Kind::Text, true, MarkVariant::Dark}),
    [](const auto& test) { return std::string(test.param.name); });

// How the run's photograph is stored: as Qt writes it, turned (Exif orientation 6, its
// pixels stored a quarter turn back), progressive, in CMYK (its grey as black ink), or grey.
enum class Stored { Plain, Turned6, Progressive, Cmyk, Grey };

struct RunCase {
    const char* name;
    Under under;
    bool text;
    bool keepBlocks;  // JPEG kept at its quality: the block path; else written anew at 90
    bool plate;
    const char* status;
    Stored stored = Stored::Plain;
    WatermarkAnchor anchor = WatermarkAnchor::Center;
    // A taller photograph whose adapting mark starts in its middle, a fixed mark above it,
    // and a given dark file that reaches higher than the light one.
    bool markAbove = false;
};

using Blocks = imaging::testing::JpegBlocks;

Blocks ReadBlocks(const QString& path) { return imaging::testing::ReadJpegBlocks(path); }

// The stored MCUs that placed layers reach, every copy's covered spans taken whole.
std::set<std::pair<int, int>> ReachedMcus(const std::vector<std::shared_ptr<const PreparedWatermark>>& layers, Size upright,
                                          bool turned6, int mcuWidth, int mcuHeight) {
    std::set<std::pair<int, int>> reached;
    for (const auto& placed : layers) {
        const ImageView layer = placed->layer.view();
        const std::vector<CoveredSpan>& covered = placed->layer.covered();
        for (int y = 0; y < layer.height; ++y) {
            const bool spans = covered.size() == size_t(layer.height);
            for (int x = spans ? covered[size_t(y)].begin : 0; x < (spans ? covered[size_t(y)].end : layer.width); ++x) {
                const int ux = placed->position.x + x, uy = placed->position.y + y;
                if (ux < 0 || uy < 0 || ux >= upright.width || uy >= upright.height)
                    continue;
                // Orientation 6 stores upright (ux, uy) at (uy, width - 1 - ux).
                const int sx = turned6 ? uy : ux, sy = turned6 ? upright.width - 1 - ux : uy;
                reached.insert({sx / mcuWidth, sy / mcuHeight});
            }
        }
    }
    return reached;
}

class AdaptedRunTest : public ::testing::TestWithParam<RunCase> {
protected:
    // The marks of a run: with `markAbove`, a small fixed one first.
    std::vector<MarkToLay> Marks(const LoadedMark& loaded, const WatermarkSettings& settings) {
        std::vector<MarkToLay> marks;
        if (GetParam().markAbove)
            marks.push_back({above_.photoMark(), AboveSettings()});
        marks.push_back({loaded.photoMark(), settings});
        return marks;
    }
    static WatermarkSettings AboveSettings() {
        WatermarkSettings settings;
        settings.anchor = WatermarkAnchor::MiddleLeft;
        settings.sizePercent = 15;
        return settings;
    }
    LoadedMark Loaded(const WatermarkSettings& settings) {
        const RunCase& c = GetParam();
        std::optional<textmark::TextMark> text;
        if (c.text)
            text = textmark::TextMark{QStringLiteral("Bildsiegel"), {}};
        LoadedMark loaded = LoadMark(text, dir_.filePath(QStringLiteral("light.png")));
        EXPECT_TRUE(LoadDarkVariant(loaded, settings, c.markAbove ? dir_.filePath(QStringLiteral("dark.png")) : QString()));
        return loaded;
    }
    // The photograph written by a run with `settings`; its outcome in `outcome`.
    QImage Run(const WatermarkSettings& settings, const QString& folder, PhotoOutcome& outcome) {
        const RunCase& c = GetParam();
        const LoadedMark loaded = Loaded(settings);
        OutputChoices output;
        if (!c.keepBlocks)
            output.jpegQuality = 90;
        const std::vector<MarkToLay> marks = Marks(loaded, settings);
        EXPECT_TRUE(QDir(dir_.path()).mkpath(folder));
        outcome = ProcessPhoto(photoPath_, dir_.filePath(folder), marks, output, false);
        return QImage(outcome.writtenPath);
    }
    void SetUp() override {
        const RunCase& c = GetParam();
        ASSERT_TRUE(Logo(Qt::white).save(dir_.filePath(QStringLiteral("light.png"))));
        const QImage tall = Logo(QColor(10, 20, 90)).scaled(40, 110);
        ASSERT_TRUE(tall.save(dir_.filePath(QStringLiteral("dark.png"))));
        above_ = LoadMark(std::nullopt, dir_.filePath(QStringLiteral("light.png")));
        photoPath_ = dir_.filePath(QStringLiteral("photo.jpg"));
        const QImage upright = Photo(c.under, c.markAbove ? 240 : 100);
        imaging::testing::JpegRecipe recipe;
        switch (c.stored) {
        case Stored::Plain:
            ASSERT_TRUE(upright.save(photoPath_, "JPEG", 95));
            break;
        case Stored::Turned6:
            imaging::testing::WriteBytes(
                photoPath_, imaging::testing::EditMetadata(imaging::testing::EncodeWithLibjpeg(
                                                               imaging::testing::StoredForOrientation(upright, 6), recipe),
                                                           [](Exiv2::Image& image) {
                                                               Exiv2::ExifData exif;
                                                               exif["Exif.Image.Orientation"] = uint16_t(6);
                                                               image.setExifData(exif);
                                                           }));
            break;
        case Stored::Progressive:
            recipe.progressive = true;
            imaging::testing::WriteBytes(photoPath_, imaging::testing::EncodeWithLibjpeg(upright, recipe));
            break;
        case Stored::Grey:
            recipe.model = imaging::testing::JpegRecipe::Model::Grey;
            imaging::testing::WriteBytes(photoPath_, imaging::testing::EncodeWithLibjpeg(upright, recipe));
            break;
        case Stored::Cmyk: {
            std::vector<uchar> ink(size_t(upright.width()) * size_t(upright.height()) * 4, 0);
            for (int y = 0; y < upright.height(); ++y)
                for (int x = 0; x < upright.width(); ++x)
                    ink[(size_t(y) * size_t(upright.width()) + size_t(x)) * 4 + 3] = uchar(255 - qGray(upright.pixel(x, y)));
            imaging::testing::WriteBytes(photoPath_, imaging::testing::EncodeCmykWithLibjpeg(ink, upright.width(),
                                                                                             upright.height(), {}));
            break;
        }
        }
    }
    QTemporaryDir dir_;
    QString photoPath_;
    LoadedMark above_;
};

TEST_P(AdaptedRunTest, SaysWhichVariantWasLaidOnEitherPath) {
    const RunCase& c = GetParam();
    WatermarkSettings settings;
    settings.sizePercent = 40;
    settings.visibility = 255;
    settings.adapt = MarkAdaptation::LightDark;
    settings.plate = c.plate;
    settings.anchor = c.anchor;
    if (c.markAbove)
        settings.marginPerMille = 150;
    PhotoOutcome outcome;
    const QImage adapted = Run(settings, QStringLiteral("adapted"), outcome);
    ASSERT_EQ(outcome.status, FileStatus::Written) << outcome.message.toStdString();
    EXPECT_EQ(outcome.facts.jpegRoute, c.keepBlocks ? JpegRoute::KeptBlocks : JpegRoute::Full);
    EXPECT_EQ(StatusText(outcome.status, outcome.message, VariantWords(outcome.facts.variants)),
              QString::fromUtf8(c.status));

    if (c.keepBlocks) {
        // Every MCU that neither the chosen look (its plate too) nor the fixed mark reaches is
        // the source's, those only the other look would have reached included.
        const Size upright{160, c.markAbove ? 240 : 100};
        const LoadedMark loaded = Loaded(settings);
        const PhotoMark::Looks looks = loaded.photoMark().looksOn(photoPath_, upright, settings, nullptr);
        const PhotoMark::Placed& chosen = outcome.facts.variants.back() == MarkVariant::Dark ? looks.dark : looks.light;
        std::vector<std::shared_ptr<const PreparedWatermark>> layers{chosen.mark};
        if (chosen.plate)
            layers.push_back(chosen.plate);
        if (c.markAbove)
            layers.push_back(above_.photoMark().placedFor(photoPath_, upright, AboveSettings()));
        const Blocks before = ReadBlocks(photoPath_), after = ReadBlocks(outcome.writtenPath);
        // A grey photograph takes colour for a look that has it, chosen or not: its chroma is
        // neutral (all 0) wherever the chosen look does not reach.
        const size_t components = c.stored == Stored::Grey && c.markAbove ? 3 : before.blocks.size();
        ASSERT_EQ(after.blocks.size(), components);
        const std::set<std::pair<int, int>> reached =
            ReachedMcus(layers, upright, c.stored == Stored::Turned6, 8 * before.maxH, 8 * before.maxV);
        int kept = 0, changed = 0;
        for (size_t comp = 0; comp < components; ++comp) {
            // The chroma a grey photograph takes has a block for each grey one.
            const size_t source = std::min(comp, before.blocks.size() - 1);
            const bool neutral = comp >= before.blocks.size();
            for (int by = 0; by < before.heightInBlocks[source]; ++by)
                for (int bx = 0; bx < before.widthInBlocks[source]; ++bx) {
                    const auto at = std::ptrdiff_t((size_t(by) * size_t(before.widthInBlocks[source]) + size_t(bx)) * DCTSIZE2);
                    const auto written = after.blocks[comp].begin() + at;
                    const bool same = neutral ? std::all_of(written, written + DCTSIZE2, [](JCOEF k) { return k == 0; })
                                              : std::equal(written, written + DCTSIZE2, before.blocks[source].begin() + at);
                    if (!reached.count({bx / before.h[source], by / before.v[source]})) {
                        EXPECT_TRUE(same) << "component " << comp << " block " << bx << "," << by;
                        ++kept;
                    } else {
                        changed += !same;
                    }
                }
        }
        EXPECT_GT(kept, 0);
        EXPECT_GT(changed, 0);
    }

    // Off: no variant named, and (a white mark) lighter under the mark than the adapted
    // dark one; the plate is laid with its mark on both paths.
    settings.adapt = MarkAdaptation::Off;
    PhotoOutcome plainOutcome;
    const QImage plain = Run(settings, QStringLiteral("plain"), plainOutcome);
    ASSERT_EQ(plainOutcome.status, FileStatus::Written);
    EXPECT_TRUE(plainOutcome.facts.variants.empty());
    settings.plate = false;
    PhotoOutcome bareOutcome;
    const QImage bare = Run(settings, QStringLiteral("bare"), bareOutcome);
    EXPECT_EQ(plain != bare, c.plate);
    // The light look chosen is laid as the same mark laid fixed (on a grey photograph
    // written in colour for the other look, in the same colours).
    if (QString::fromUtf8(c.status).contains(QStringLiteral("dunkel")))
        EXPECT_NE(adapted, plain);
    else
        EXPECT_EQ(adapted.convertToFormat(QImage::Format_RGB32), plain.convertToFormat(QImage::Format_RGB32));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdaptedRunTest,
    ::testing::Values(RunCase{"BrightPictureBlocks", Under::Bright, false, true, false, "ok (dunkel)"},
                      RunCase{"BrightPictureFull", Under::Bright, false, false, true, "ok (dunkel)"},
                      RunCase{"BrightTextBlocksOnPlate", Under::Bright, true, true, true, "ok (dunkel)"},
                      RunCase{"BrightTextFull", Under::Bright, true, false, false, "ok (dunkel)"},
                      RunCase{"DarkPictureBlocksOnPlate", Under::Dark, false, true, true, "ok (hell)"},
                      RunCase{"DarkPictureFull", Under::Dark, false, false, false, "ok (hell)"},
                      RunCase{"DarkTextBlocks", Under::Dark, true, true, false, "ok (hell)"},
                      RunCase{"DarkTextFullOnPlate", Under::Dark, true, false, true, "ok (hell)"},
                      // Upright its top left is white; read in the stored frame it would be black.
                      RunCase{"TurnedPictureBlocksOnPlate", Under::HalfBright, false, true, true, "ok (dunkel)",
                              Stored::Turned6, WatermarkAnchor::TopLeft},
                      RunCase{"TurnedTextFull", Under::HalfBright, true, false, false, "ok (dunkel)", Stored::Turned6,
                              WatermarkAnchor::TopLeft},
                      RunCase{"ProgressivePictureBlocksOnPlate", Under::Bright, false, true, true, "ok (dunkel)",
                              Stored::Progressive},
                      RunCase{"ProgressiveTextBlocks", Under::Dark, true, true, false, "ok (hell)", Stored::Progressive},
                      // Measured in sRGB, as the full path decodes it, not as ink amounts.
                      RunCase{"CmykPictureBlocksOnPlate", Under::Bright, false, true, true, "ok (dunkel)", Stored::Cmyk},
                      RunCase{"CmykTextBlocks", Under::Dark, true, true, false, "ok (hell)", Stored::Cmyk},
                      // On the black right half below a fixed mark: the taller dark look is not laid.
                      RunCase{"BelowAFixedMarkBlocksOnPlate", Under::HalfBright, false, true, true, "ok (hell)",
                              Stored::Plain, WatermarkAnchor::BottomRight, true},
                      // The dark look is blue: the grey photograph is written in colour for it.
                      RunCase{"GreyBelowAFixedMarkBlocks", Under::HalfBright, false, true, false, "ok (hell)",
                              Stored::Grey, WatermarkAnchor::BottomRight, true},
                      RunCase{"BelowAFixedMarkFull", Under::HalfBright, false, false, false, "ok (hell)", Stored::Plain,
                              WatermarkAnchor::BottomRight, true}),
    [](const auto& test) { return std::string(test.param.name); });

// An SVG mark is drawn per photograph size; its dark variant is derived from that drawing
// or is a dark SVG file, drawn in the light one's box, and is made once per size as well.
enum class SvgDark { Derived, File };

class AdaptedSvgTest : public ::testing::TestWithParam<std::tuple<Under, bool, SvgDark>> {
protected:
    QString write(const char* name, const QByteArray& svg) {
        const QString path = dir_.filePath(QString::fromUtf8(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(svg);
        return path;
    }
    QTemporaryDir dir_;
};

TEST_P(AdaptedSvgTest, ChoosesTheVariantOnEitherPathAndDrawsEachOncePerSize) {
    const auto [under, keepBlocks, dark] = GetParam();
    const QString svgPath = write("logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
                                              "<ellipse cx=\"30\" cy=\"20\" rx=\"28\" ry=\"18\" fill=\"#ffffff\"/></svg>");
    // Twice the light one's size: it is still laid in the light one's box.
    const QString darkPath = write("dunkel.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">"
                                                 "<ellipse cx=\"60\" cy=\"40\" rx=\"56\" ry=\"36\" fill=\"#0a145a\"/></svg>");
    WatermarkSettings settings;
    settings.sizePercent = 40;
    settings.visibility = 255;
    settings.adapt = MarkAdaptation::LightDark;
    LoadedMark loaded = LoadMark(std::nullopt, svgPath);
    ASSERT_TRUE(loaded.svg) << loaded.error.toStdString();
    ASSERT_TRUE(LoadDarkVariant(loaded, settings, dark == SvgDark::File ? darkPath : QString()))
        << loaded.error.toStdString();
    ASSERT_TRUE(loaded.darkSvg);
    const PhotoMark mark = loaded.photoMark();
    OutputChoices output;
    if (!keepBlocks)
        output.jpegQuality = 90;
    const MarkToLay marks[] = {{mark, settings}};
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("out")));
    for (const char* name : {"a.jpg", "b.jpg"}) {
        const QString photoPath = dir_.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(Photo(under).save(photoPath, "JPEG", 95));
        const PhotoOutcome outcome = ProcessPhoto(photoPath, dir_.filePath(QStringLiteral("out")), marks, output, false);
        ASSERT_EQ(outcome.status, FileStatus::Written) << outcome.message.toStdString();
        ASSERT_EQ(outcome.facts.variants.size(), 1u);
        EXPECT_EQ(outcome.facts.variants.front(), under == Under::Bright ? MarkVariant::Dark : MarkVariant::Light);
    }
    // Two photographs of one size: each variant drawn (the dark one derived) once.
    EXPECT_EQ(loaded.svg->renderCount(), 1);
    EXPECT_EQ(loaded.darkSvg->renderCount(), 1);

    // Both looks lie in the same place, whatever the dark file's own size.
    const PhotoMark::Looks looks = mark.looksOn(dir_.filePath(QStringLiteral("a.jpg")), {160, 100}, settings, nullptr);
    ASSERT_TRUE(looks.light.mark && looks.dark.mark);
    const LayerBounds light = PlacedBounds(*looks.light.mark), darkBounds = PlacedBounds(*looks.dark.mark);
    EXPECT_EQ(light.topLeft.x, darkBounds.topLeft.x);
    EXPECT_EQ(light.topLeft.y, darkBounds.topLeft.y);
    EXPECT_EQ(light.size, darkBounds.size);
    if (under != Under::Bright)
        return;
    // The dark look laid is the dark file's deep blue, or the white turned black.
    const QImage written(dir_.filePath(QStringLiteral("out/a.jpg")));
    const QRgb centre = written.pixel(light.topLeft.x + light.size.width / 2, light.topLeft.y + light.size.height / 2);
    if (dark == SvgDark::File)
        EXPECT_GT(qBlue(centre) - qRed(centre), 40) << std::hex << centre;
    else
        EXPECT_LT(std::max({qRed(centre), qGreen(centre), qBlue(centre)}), 40) << std::hex << centre;
}

INSTANTIATE_TEST_SUITE_P(Cases, AdaptedSvgTest,
                         ::testing::Combine(::testing::Values(Under::Bright, Under::Dark), ::testing::Bool(),
                                            ::testing::Values(SvgDark::Derived, SvgDark::File)));

// A dark file an SVG mark cannot use is named before anything is drawn: a broken SVG with
// its own reason, a picture as not an SVG.
TEST(AdaptedMark, AnSvgMarksDarkFileThatCannotBeUsedIsNamed) {
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write("logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
                                  "<rect width=\"60\" height=\"40\" fill=\"#ffffff\"/></svg>"));
    ASSERT_TRUE(write("kaputt.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\"\n<rect/>"));
    ASSERT_TRUE(Logo(Qt::black).save(dir.filePath(QStringLiteral("dunkel.png"))));
    WatermarkSettings settings;
    settings.adapt = MarkAdaptation::LightDark;
    const struct {
        const char* file;
        imaging::ProblemCode code;
    } cases[] = {{"kaputt.svg", imaging::ProblemCode::SvgUnreadable},
                 {"dunkel.png", imaging::ProblemCode::DarkVariantNotSvg},
                 {"fehlt.svg", imaging::ProblemCode::WatermarkMissing},
                 {"fehlt.png", imaging::ProblemCode::WatermarkMissing}};
    for (const auto& c : cases) {
        LoadedMark loaded = LoadMark(std::nullopt, dir.filePath(QStringLiteral("logo.svg")));
        ASSERT_TRUE(loaded.svg) << loaded.error.toStdString();
        EXPECT_FALSE(LoadDarkVariant(loaded, settings, dir.filePath(QString::fromUtf8(c.file)))) << c.file;
        EXPECT_EQ(loaded.problem.code, c.code) << c.file;
        EXPECT_TRUE(loaded.error.contains(QString::fromUtf8(c.file))) << loaded.error.toStdString();
        EXPECT_FALSE(loaded.darkSvg) << c.file;
    }
}

TEST(AdaptedMark, OffLaysTodaysPixelsAndReportsNoVariant) {
    QTemporaryDir dir;
    ASSERT_TRUE(Logo(Qt::white).save(dir.filePath(QStringLiteral("light.png"))));
    WatermarkSettings settings;
    settings.sizePercent = 40;
    settings.anchor = WatermarkAnchor::TopRight;
    LoadedMark loaded = LoadMark(std::nullopt, dir.filePath(QStringLiteral("light.png")));
    ASSERT_TRUE(LoadDarkVariant(loaded, settings, QString()));
    EXPECT_FALSE(loaded.darkImage);

    QImage photo = Photo(Under::Bright), expected = photo;
    ImageView view = imaging::ViewOf(photo), expectedView = imaging::ViewOf(expected);
    const PhotoMark::Composed laid = loaded.photoMark().compose(view, QString(), settings);
    EXPECT_FALSE(laid.variant.has_value());
    ComposeWatermark(expectedView, *loaded.image, settings);
    EXPECT_EQ(photo, expected);
}

TEST(AdaptedMark, ADarkFileThatCannotBeReadIsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(Logo(Qt::white).save(dir.filePath(QStringLiteral("light.png"))));
    WatermarkSettings settings;
    settings.adapt = MarkAdaptation::LightDark;
    LoadedMark loaded = LoadMark(std::nullopt, dir.filePath(QStringLiteral("light.png")));
    EXPECT_FALSE(LoadDarkVariant(loaded, settings, dir.filePath(QStringLiteral("fehlt.png"))));
    EXPECT_TRUE(loaded.error.contains(QStringLiteral("fehlt.png"))) << loaded.error.toStdString();
}

// A text mark is drawn with the fonts, which need the application.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
