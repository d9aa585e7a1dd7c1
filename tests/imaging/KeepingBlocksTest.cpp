// JPEG to JPEG keeping the source's blocks: every block outside the MCUs the marks
// touch keeps its coefficients, the tables and sampling stay the source's, the pixels
// match the full decode, compose and encode, and the Exif orientation is honoured.

#include "Fixtures.h"
#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/JpegEncoder.h"
#include "imaging/JpegKeepingBlocks.h"
#include "imaging/MarkColours.h"
#include "watermark/ComposeWatermark.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <memory>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace bildsiegel::imaging {
namespace {

using namespace testing;

using Coefficients = JpegBlocks;

// Reads every component's quantised DCT blocks, which the tests compare block by block.
Coefficients ReadCoefficients(const QString& path) { return ReadJpegBlocks(path); }

// Not symmetric in either direction: a wrong mirror or turn shows.
QImage Mark(int width, int height) {
    // Translucent white with an opaque blue block over the left half of the top third.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(255, 255, 255, 140));
    for (int y = 0; y < height / 3; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgba(10, 10, 200, 255));
    return image;
}

// Peak signal-to-noise ratio in dB over the three colour channels; for grey the one luma
// difference is counted three times so the divisor 3·w·h holds in both cases. An MSE of 1 gives
// 10·log10(65025) ≈ 48.1; identical images give 99 rather than infinity.
double Psnr(const QImage& a, const QImage& b, bool grey) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (grey) {
                const double d = qGray(p) - qGray(q);
                sum += 3 * d * d;
            } else {
                // Shifts 0, 8 and 16 pick blue, green and red out of the QRgb; alpha is left out.
                for (const int shift : {0, 8, 16}) {
                    const double d = int((p >> shift) & 255) - int((q >> shift) & 255);
                    sum += d * d;
                }
            }
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// One source and mark placement; the members are filled in declaration order by the aggregate
// initialisers in the instantiation.
struct Case {
    const char* name;
    JpegRecipe recipe;
    // 147 x 93 leaves partial MCUs at the right and bottom edges (147 = 9 · 16 + 3).
    int width = 147, height = 93;  // not multiples of 16
    int orientation = 1;
    WatermarkAnchor anchor = WatermarkAnchor::TopLeft;
    bool fit = false;
    bool shadow = false;
    QSize mark{40, 21};
    bool tile = false;
    // Only a value of 0 or more is copied into the settings, so -1 keeps the default margin.
    int marginPerMille = -1;  // -1: the default
};

class KeepingBlocksTest : public ::testing::TestWithParam<Case> {
protected:
    QTemporaryDir dir_;
};

TEST_P(KeepingBlocksTest, KeepsUntouchedBlocksAndMatchesTheFullPath) {
    const Case& c = GetParam();
    const bool grey = c.recipe.model == JpegRecipe::Model::Grey;
    const QImage upright = Noise(c.width, c.height);
    // The stored frame is the one whose Exif orientation turns it back into `upright`.
    const QImage stored = StoredForOrientation(upright, c.orientation);
    QByteArray jpeg = EncodeWithLibjpeg(stored, c.recipe);
    if (c.orientation != 1)
        jpeg = EditMetadata(jpeg, [&c](Exiv2::Image& image) {
            Exiv2::ExifData exif;
            exif["Exif.Image.Orientation"] = uint16_t(c.orientation);
            image.setExifData(exif);
        });
    const QString source = dir_.filePath(QStringLiteral("photo.jpg"));
    WriteBytes(source, jpeg);
    // The target sits in its own directory under the source's file name.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("out")));
    const QString target = dir_.filePath(QStringLiteral("out/photo.jpg"));

    QImage markImage = Mark(c.mark.width(), c.mark.height());
    WatermarkCache cache(Image::copyOf(ViewOf(markImage)));
    WatermarkSettings settings;
    settings.anchor = c.anchor;
    settings.fitToPhoto = c.fit;
    settings.shadow = c.shadow;
    settings.visibility = 200;
    settings.tile = c.tile;
    if (c.marginPerMille >= 0)
        settings.marginPerMille = c.marginPerMille;

    const BlockKeepingResult result = WriteJpegKeepingBlocks(source, target, cache, settings);
    // `applied` says the block path took the file; the outcome says it was written.
    ASSERT_TRUE(result.applied);
    ASSERT_EQ(result.report.outcome, WriteOutcome::Written) << result.report.result.message.toStdString();
    // The display image is the upright photo at an eighth, rounded up: 147 x 93 gives 19 x 12.
    EXPECT_EQ(result.display.size(), QSize((upright.width() + 7) / 8, (upright.height() + 7) / 8));

    // Where the layer lies, as the user sees the photo, turned into the stored frame.
    const std::shared_ptr<const PreparedWatermark> placed = cache.prepared({c.width, c.height}, settings);
    QImage coverUpright(c.width, c.height, QImage::Format_RGB32);
    coverUpright.fill(Qt::black);
    const TileRange& tiles = placed->tiles;
    // Every tile copy of the layer is painted white where it falls inside the photo, at position
    // plus column and row times the step.
    for (int row = tiles.firstRow; row <= tiles.lastRow; ++row)
        for (int column = tiles.firstColumn; column <= tiles.lastColumn; ++column)
            for (int y = 0; y < placed->layer.height(); ++y)
                for (int x = 0; x < placed->layer.width(); ++x) {
                    const int ux = placed->position.x + column * tiles.step.width + x;
                    const int uy = placed->position.y + row * tiles.step.height + y;
                    if (ux >= 0 && uy >= 0 && ux < c.width && uy < c.height)
                        coverUpright.setPixel(ux, uy, qRgb(255, 255, 255));
                }
    // The cover is turned into the stored frame, the one in which the file's MCU grid lies.
    const QImage cover = StoredForOrientation(coverUpright, c.orientation);

    const Coefficients before = ReadCoefficients(source);
    const Coefficients after = ReadCoefficients(target);
    // The mark has colour: a grey source is written in colour, its grey as luma (the
    // chroma is looked at in ColourModelsTest).
    ASSERT_EQ(after.blocks.size(), grey ? 3 : before.blocks.size());
    // The MCU's size in pixels follows from the largest sampling factors: 16 x 16 for 4:2:0, 8 x 8
    // when no component is subsampled.
    const int mcuWidth = 8 * before.maxH, mcuHeight = 8 * before.maxV;
    int kept = 0, changed = 0;
    for (size_t comp = 0; comp < before.blocks.size(); ++comp) {
        ASSERT_EQ(after.h[comp], before.h[comp]);
        ASSERT_EQ(after.v[comp], before.v[comp]);
        ASSERT_EQ(after.blocks[comp].size(), before.blocks[comp].size());
        const int blocksPerMcuX = before.h[comp], blocksPerMcuY = before.v[comp];
        for (int by = 0; by < before.heightInBlocks[comp]; ++by)
            for (int bx = 0; bx < before.widthInBlocks[comp]; ++bx) {
                // A component with sampling factor h holds h blocks across an MCU: luma at h = 2
                // puts blocks 0 and 1 into MCU 0, chroma at h = 1 gives one block per MCU.
                const int mx = bx / blocksPerMcuX, my = by / blocksPerMcuY;
                bool touched = false;
                // The MCU's pixels are scanned clipped to the cover; the break leaves the row, and
                // `!touched` stops the rows. An MCU wholly in the padding beyond the photo scans
                // nothing and counts as untouched.
                for (int y = my * mcuHeight; y < std::min((my + 1) * mcuHeight, cover.height()) && !touched; ++y)
                    for (int x = mx * mcuWidth; x < std::min((mx + 1) * mcuWidth, cover.width()); ++x)
                        if (cover.pixel(x, y) != qRgb(0, 0, 0)) {
                            touched = true;
                            break;
                        }
                // Blocks are stored row after row, DCTSIZE2 (64) coefficients each.
                const size_t at = (size_t(by) * size_t(before.widthInBlocks[comp]) + size_t(bx)) * DCTSIZE2;
                const bool same = std::equal(before.blocks[comp].begin() + long(at), before.blocks[comp].begin() + long(at) + DCTSIZE2,
                                             after.blocks[comp].begin() + long(at));
                // Only untouched blocks must be identical; a touched block may change or, by
                // chance, stay the same.
                if (!touched) {
                    EXPECT_TRUE(same) << "component " << comp << " block " << bx << "," << by;
                    ++kept;
                }
                changed += same ? 0 : 1;
            }
    }
    // At least one block must differ, so a path that copied the source unchanged fails.
    EXPECT_GT(changed, 0);

    const std::optional<detail::JpegSourceEncoding> in = detail::ReadJpegSourceEncoding(source);
    const std::optional<detail::JpegSourceEncoding> out = detail::ReadJpegSourceEncoding(target);
    ASSERT_TRUE(in && out);
    // The quantisation tables and the progressive flag are carried over from the source.
    EXPECT_EQ(out->tables, in->tables);
    EXPECT_EQ(out->progressive, in->progressive);

    // The same picture as the full path gives, orientation included.
    QImage full = ReadImage(source).image;
    ASSERT_FALSE(full.isNull());
    {
        ImageView view = ViewOf(full);
        ComposeWatermark(view, cache, settings);
    }
    const LoadedImage written = ReadImage(target);
    ASSERT_TRUE(written.result) << written.result.message.toStdString();
    ASSERT_EQ(written.image.size(), full.size());
    // Within the quantisation tolerance: at least as close to the compose as the full
    // path's own encoding at the source's quality comes. (A grey source stays grey, so its
    // luminance is compared, by another formula than JPEG's.)
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("full")));
    const QString fullTarget = dir_.filePath(QStringLiteral("full/photo.jpg"));
    // The full path's own encoding of the composed image sets the quality the block path is
    // measured against.
    ASSERT_EQ(WriteImageNoOverwrite(full, fullTarget, source).outcome, WriteOutcome::Written);
    const double fullPathPsnr = Psnr(ReadImage(fullTarget).image, full, grey);
    // Colour must come within 1 dB of the full path's PSNR; grey is held to a fixed 40 dB, as it
    // is compared by another luminance formula.
    EXPECT_GT(Psnr(written.image, full, grey), grey ? 40.0 : fullPathPsnr - 1.0);
    // And the mark is where the full path put it, not merely somewhere.
    const QPoint inMark(std::clamp(placed->position.x + placed->layer.width() / 2, 0, c.width - 1),
                        std::clamp(placed->position.y + placed->layer.height() / 2, 0, c.height - 1));
    EXPECT_TRUE(Near(written.image.pixel(inMark), full.pixel(inMark), grey ? 40 : 24));

    // The Exif orientation stays in the written file, so viewers turn it as they turned the
    // source.
    if (c.orientation != 1) {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(target).toStdString());
        image->readMetadata();
        EXPECT_EQ(image->exifData()["Exif.Image.Orientation"].toLong(), c.orientation);
    }
}

// Builds a default recipe and applies one change; the plain function pointer admits only lambdas
// that capture nothing.
JpegRecipe With(void (*change)(JpegRecipe&)) {
    JpegRecipe recipe;
    change(recipe);
    return recipe;
}

// Bottom-right, a 60 x 30 mark, on the default recipe: where the corner lands in the stored frame
// depends on the orientation.
Case Oriented(const char* name, int orientation) {
    Case c{name, {}};
    c.orientation = orientation;
    c.anchor = WatermarkAnchor::BottomRight;
    c.mark = {60, 30};
    return c;
}

// The aggregates fill name, recipe, width, height, orientation, anchor, fit, shadow, mark size,
// tile and margin in that order; `covers_everything` fits a photo-sized mark, so every MCU is
// re-encoded.
INSTANTIATE_TEST_SUITE_P(
    Sources, KeepingBlocksTest,
    ::testing::Values(
        Case{"ycc420", {}},
        Case{"ycc422", With([](JpegRecipe& r) { r.halfChroma = true; })},
        Case{"ycc444_q97", With([](JpegRecipe& r) { r.fullChroma = true; r.quality = 97; })},
        Case{"grey", With([](JpegRecipe& r) { r.model = JpegRecipe::Model::Grey; })},
        Case{"rgb", With([](JpegRecipe& r) { r.model = JpegRecipe::Model::Rgb; })},
        Case{"progressive", With([](JpegRecipe& r) { r.progressive = true; })},
        Case{"restarts", With([](JpegRecipe& r) { r.restartRows = 1; })},
        Case{"q75_size_16x16", With([](JpegRecipe& r) { r.quality = 75; }), 160, 96},
        Oriented("orientation2", 2), Oriented("orientation3", 3), Oriented("orientation4", 4),
        Oriented("orientation5", 5), Oriented("orientation6", 6), Oriented("orientation7", 7),
        Oriented("orientation8", 8),
        Case{"centre_with_shadow", {}, 147, 93, 6, WatermarkAnchor::Center, false, true},
        Case{"edge_bottom_right", {}, 147, 93, 1, WatermarkAnchor::BottomRight, false, false, {70, 30}},
        Case{"covers_everything", {}, 147, 93, 1, WatermarkAnchor::Center, true, false, {147, 93}},
        // Tables made for the source lack codes the mark needs: they are added.
        Case{"optimised_tables", With([](JpegRecipe& r) { r.optimised = true; }), 325, 243, 1,
             WatermarkAnchor::BottomRight},
        Case{"optimised_restarts_covered", With([](JpegRecipe& r) { r.optimised = true; r.restartRows = 1; }), 147, 93, 1,
             WatermarkAnchor::Center, true, false, {147, 93}},
        Case{"tiled_turned", {}, 147, 93, 6, WatermarkAnchor::Center, false, false, {24, 12}, true},
        // Gaps of several MCUs between the copies, across and down: they keep their blocks.
        Case{"tiled_with_gaps", {}, 403, 245, 1, WatermarkAnchor::Center, false, false, {30, 12}, true, 100},
        Case{"tiled_with_gaps_turned", {}, 403, 245, 8, WatermarkAnchor::Center, false, false, {30, 12}, true, 100}),
    [](const auto& test) { return std::string(test.param.name); });

// ICC chunks numbered wrongly, as some cameras and editors write them, make libjpeg warn
// about the APP2 segments, not about the image: the photo keeps its blocks, its metadata
// and its profile, whose chunks are then taken in the order they are stored.
struct IccNumbering {
    // Each pair below gives one stored APP2 chunk: its sequence number, then the count it claims.
    const char* name;
    std::vector<std::pair<int, int>> numbers;  // sequence number and count of each stored chunk
    // The profile's halves stored the other way round: in stored order they form no
    // profile, which is then dropped, and the rest of the metadata still kept.
    bool halvesSwapped = false;
};

class MisnumberedIccTest : public ::testing::TestWithParam<IccNumbering> {
protected:
    QTemporaryDir dir_;
};

TEST_P(MisnumberedIccTest, KeepsBlocksMetadataAndProfile) {
    // Longer than the 128-byte ICC header, so both halves hold bytes.
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_GT(profile.size(), 128);
    // An Exif artist and an XMP city are stored so the written file can be checked for both.
    const QByteArray tagged = EditMetadata(EncodeWithLibjpeg(Noise(147, 93), {}), [](Exiv2::Image& image) {
        Exiv2::ExifData exif;
        exif["Exif.Image.Artist"] = "Anna Beispiel";
        image.setExifData(exif);
        Exiv2::XmpData xmp;
        xmp["Xmp.photoshop.City"] = "Köln";
        image.setXmpData(xmp);
    });
    const QString source = dir_.filePath(QStringLiteral("photo.jpg"));
    // Rounded up: a 501-byte profile splits into 251 bytes, then 250.
    const qsizetype half = (profile.size() + 1) / 2;
    const QByteArray stored = GetParam().halvesSwapped ? profile.mid(half) + profile.left(half) : profile;
    WriteBytes(source, WithIccChunks(tagged, stored, GetParam().numbers));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("out")));
    const QString target = dir_.filePath(QStringLiteral("out/photo.jpg"));

    // The reader (full path and preview) takes the profile too.
    EXPECT_EQ(ReadImage(source).image.colorSpace().isValid(), !GetParam().halvesSwapped);
    if (!GetParam().halvesSwapped) {
        EXPECT_EQ(ReadImage(source).image.colorSpace().primaries(), QColorSpace::Primaries::DciP3D65);
    }

    // A 10 x 6 mark at the top left, inside the first MCU, as the block check below expects.
    QImage markImage = Mark(10, 6);
    WatermarkCache cache(Image::copyOf(ViewOf(markImage)));
    WatermarkSettings settings;
    settings.anchor = WatermarkAnchor::TopLeft;
    settings.fitToPhoto = false;
    settings.visibility = 200;
    const BlockKeepingResult result = WriteJpegKeepingBlocks(source, target, cache, settings);
    ASSERT_TRUE(result.applied);
    ASSERT_EQ(result.report.outcome, WriteOutcome::Written) << result.report.result.message.toStdString();

    // The mark lies in the first 16 x 16 MCU; every other block is the source's.
    const Coefficients before = ReadCoefficients(source);
    const Coefficients after = ReadCoefficients(target);
    ASSERT_EQ(after.blocks.size(), before.blocks.size());
    int changed = 0;
    for (size_t comp = 0; comp < before.blocks.size(); ++comp) {
        ASSERT_EQ(after.blocks[comp].size(), before.blocks[comp].size());
        for (int by = 0; by < before.heightInBlocks[comp]; ++by)
            for (int bx = 0; bx < before.widthInBlocks[comp]; ++bx) {
                const size_t at = (size_t(by) * size_t(before.widthInBlocks[comp]) + size_t(bx)) * DCTSIZE2;
                const bool same = std::equal(before.blocks[comp].begin() + long(at), before.blocks[comp].begin() + long(at) + DCTSIZE2,
                                             after.blocks[comp].begin() + long(at));
                // A block of MCU (0,0) is the only kind allowed to change.
                const bool inMark = bx / before.h[comp] == 0 && by / before.v[comp] == 0;
                EXPECT_TRUE(same || inMark) << "component " << comp << " block " << bx << "," << by;
                changed += same ? 0 : 1;
            }
    }
    EXPECT_GT(changed, 0);

    auto image = Exiv2::ImageFactory::open(QFile::encodeName(target).toStdString());
    image->readMetadata();
    EXPECT_EQ(image->exifData()["Exif.Image.Artist"].toString(), "Anna Beispiel");
    EXPECT_EQ(image->xmpData()["Xmp.photoshop.City"].toString(), "Köln");
    // With the halves swapped the profile is dropped while the Exif and XMP checked above stay.
    if (GetParam().halvesSwapped) {
        EXPECT_FALSE(image->iccProfileDefined());
        return;
    }
    ASSERT_TRUE(image->iccProfileDefined());
    // Byte for byte the original profile: the chunks were joined in stored order, whatever their
    // numbers claimed.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_), int(image->iccProfile()->size_)), profile);
}

INSTANTIATE_TEST_SUITE_P(
    Numberings, MisnumberedIccTest,
    ::testing::Values(IccNumbering{"duplicated", {{1, 2}, {1, 2}}}, IccNumbering{"zero", {{0, 2}, {0, 2}}},
                      IccNumbering{"counts_disagree", {{1, 2}, {2, 3}}}, IccNumbering{"each_one_of_one", {{1, 1}, {1, 1}}},
                      IccNumbering{"count_too_high", {{1, 3}, {2, 3}}},
                      IccNumbering{"no_profile_in_stored_order", {{1, 1}, {1, 1}}, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Each of these must be declined (`applied` false) and leave nothing in the output directory, so
// the caller can take the full path.
TEST(KeepingBlocks, SourcesItCannotKeepAreLeftToTheFullPath) {
    QTemporaryDir dir;
    QImage markImage = Mark(10, 6);
    WatermarkCache cache(Image::copyOf(ViewOf(markImage)));
    JpegRecipe arithmetic;
    arithmetic.arithmetic = true;
    const QByteArray whole = EncodeWithLibjpeg(Noise(64, 48), {});
    // A frame header naming quantisation table 17 of the four there are.
    QByteArray table17 = whole;
    // Offset 12 from the SOF0 marker is the first component's quantisation table selector: marker
    // 2, length 2, precision 1, height 2, width 2, count 1, then its id and sampling byte.
    table17[table17.indexOf("\xff\xc0") + 12] = char(17);
    // A scan header selecting Huffman table 9 (its selectors are four bits wide).
    QByteArray huffman9 = whole;
    // Offset 6 from the SOS marker is the first component's table byte after marker, length, count
    // and id; 0x99 selects DC table 9 and AC table 9.
    huffman9[huffman9.indexOf("\xff\xda") + 6] = char(0x99);
    const struct {
        const char* name;
        QByteArray bytes;
    } sources[] = {
        {"arithmetic", EncodeWithLibjpeg(Noise(64, 48), arithmetic)},
        {"truncated", whole.left(whole.size() * 2 / 3)},
        {"table-17", table17},
        {"huffman-9", huffman9},
        {"png", Encode(Noise(16, 16), "png")},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        // A non-empty source, so each refusal comes from its content.
        ASSERT_FALSE(source.bytes.isEmpty());
        const QString path = dir.filePath(QString::fromLatin1(source.name) + QStringLiteral(".jpg"));
        WriteBytes(path, source.bytes);
        const BlockKeepingResult result =
            WriteJpegKeepingBlocks(path, dir.filePath(QStringLiteral("out/") + QFileInfo(path).fileName()), cache, {});
        EXPECT_FALSE(result.applied);
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("out"))).isEmpty());
    }
}

// Several marks in one pass: a block only one mark reaches is exactly what that mark alone
// makes of it (its own colour conversion included), a block none reaches is the source's,
// and where marks overlap the later one is on top.
struct MarkRecipe {
    // A plain-coloured mark of the given size at an anchor, its profile sRGB or Display P3.
    WatermarkAnchor anchor;
    QSize size;
    QRgb colour;       // opaque, but for a translucent top-left corner
    bool p3 = false;   // the mark's profile: Display P3 rather than sRGB
};

// The source photographs of the several-marks cases; SourceFor builds each.
enum class Photo { P3Tagged, Grey, Cmyk, Turned6, Progressive };

struct SeveralCase {
    const char* name;
    Photo photo;
    std::vector<MarkRecipe> marks;
    int width = 147, height = 93;
};

// A mark as the batch hands it over: its cache and settings.
struct LaidMark {
    std::unique_ptr<WatermarkCache> cache;
    WatermarkSettings settings;

    // The top-left quarter by quarter is made translucent with alpha 0x6e: in a 40 x 21 mark, 10 x
    // 5 pixels. The rest is the opaque colour.
    explicit LaidMark(const MarkRecipe& recipe) {
        QImage image(recipe.size, QImage::Format_ARGB32);
        image.fill(recipe.colour);
        for (int y = 0; y < recipe.size.height() / 4; ++y)
            for (int x = 0; x < recipe.size.width() / 4; ++x)
                image.setPixel(x, y, (recipe.colour & 0xffffff) | 0x6e000000u);
        cache = std::make_unique<WatermarkCache>(Image::copyOf(ViewOf(image)));
        // Without this call the cache keeps its default profile.
        if (recipe.p3)
            cache->setColourProfile(WatermarkProfileOf(QColorSpace(QColorSpace::DisplayP3)));
        settings.anchor = recipe.anchor;
        settings.fitToPhoto = false;
        settings.visibility = 255;
    }

    // The mark in the form the several-marks overload of WriteJpegKeepingBlocks takes.
    MarkForBlocks forBlocks() const { return MarkOfWatermark(*cache, settings); }
};

// Hands the marks over in the vector's order, the order in which they are laid.
BlockKeepingResult WriteMarks(const QString& source, const QString& target, const std::vector<const LaidMark*>& laid) {
    std::vector<MarkForBlocks> marks;
    for (const LaidMark* mark : laid)
        marks.push_back(mark->forBlocks());
    return WriteJpegKeepingBlocks(source, target, marks);
}

QByteArray SourceFor(Photo photo, int width, int height) {
    JpegRecipe recipe;
    switch (photo) {
    case Photo::P3Tagged:
        return WithIccSegment(EncodeWithLibjpeg(Noise(width, height), recipe), QColorSpace(QColorSpace::DisplayP3).iccProfile());
    case Photo::Grey:
        recipe.model = JpegRecipe::Model::Grey;
        return EncodeWithLibjpeg(Noise(width, height), recipe);
    case Photo::Cmyk: {
        std::vector<uchar> ink(size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < ink.size(); ++i)
            ink[i] = uchar((i / 4 % size_t(width)) * 2 + i % 4 * 40 + (i * 2654435761u >> 28));
        CmykRecipe cmyk;
        cmyk.icc = LutCmykProfile();
        return EncodeCmykWithLibjpeg(ink, width, height, cmyk);
    }
    case Photo::Turned6:
        return EditMetadata(EncodeWithLibjpeg(StoredForOrientation(Noise(width, height), 6), recipe), [](Exiv2::Image& image) {
            Exiv2::ExifData exif;
            exif["Exif.Image.Orientation"] = uint16_t(6);
            image.setExifData(exif);
        });
    case Photo::Progressive:
        recipe.progressive = true;
        return EncodeWithLibjpeg(Noise(width, height), recipe);
    }
    // Reached only for a value outside the enum; it yields an empty source.
    return {};
}

class SeveralMarksTest : public ::testing::TestWithParam<SeveralCase> {
protected:
    QTemporaryDir dir_;
};

TEST_P(SeveralMarksTest, TouchTheUnionOnceInTheirOrder) {
    const SeveralCase& c = GetParam();
    const int orientation = c.photo == Photo::Turned6 ? 6 : 1;
    const QString source = dir_.filePath(QStringLiteral("photo.jpg"));
    WriteBytes(source, SourceFor(c.photo, c.width, c.height));
    std::vector<std::unique_ptr<LaidMark>> laid;
    std::vector<const LaidMark*> inOrder;
    for (const MarkRecipe& recipe : c.marks) {
        laid.push_back(std::make_unique<LaidMark>(recipe));
        inOrder.push_back(laid.back().get());
    }
    // The same marks in the opposite order, to show which lies on top.
    const std::vector<const LaidMark*> reversed(inOrder.rbegin(), inOrder.rend());
    const auto write = [&](const QString& name, const std::vector<const LaidMark*>& marks) {
        const QString target = dir_.filePath(name + QStringLiteral(".jpg"));
        const BlockKeepingResult result = WriteMarks(source, target, marks);
        EXPECT_TRUE(result.applied && result.report.outcome == WriteOutcome::Written) << name.toStdString();
        return target;
    };
    const QString all = write(QStringLiteral("all"), inOrder);
    const QString allReversed = write(QStringLiteral("reversed"), reversed);
    std::vector<QString> alone;
    // Each mark written alone, whose blocks and pixels are the references for what that mark
    // makes.
    for (size_t i = 0; i < laid.size(); ++i)
        alone.push_back(write(QStringLiteral("alone%1").arg(i), {laid[i].get()}));

    // Which pixels each mark's layer covers (upright) and which it covers opaquely.
    const Size upright{c.width, c.height};
    std::vector<QImage> covers;
    std::vector<std::shared_ptr<const PreparedWatermark>> placed;
    for (const auto& mark : laid) {
        // Placed at the upright size, as the batch places them.
        placed.push_back(mark->cache->prepared(upright, mark->settings));
        QImage cover(c.width, c.height, QImage::Format_RGB32);
        cover.fill(Qt::black);
        const ImageView layer = placed.back()->layer.view();
        for (int y = 0; y < layer.height; ++y)
            for (int x = 0; x < layer.width; ++x) {
                const int ux = placed.back()->position.x + x, uy = placed.back()->position.y + y;
                // Covered pixels are white where the layer is opaque and grey where translucent;
                // alpha 0 leaves them black, so only pixels the layer draws count as touched.
                if (ux >= 0 && uy >= 0 && ux < c.width && uy < c.height && layer.row(y)[4 * x + 3] != 0)
                    cover.setPixel(ux, uy, layer.row(y)[4 * x + 3] == 255 ? qRgb(255, 255, 255) : qRgb(128, 128, 128));
            }
        covers.push_back(cover);
    }

    // Block by block: none of the marks, exactly one, or several (left to the pixels below).
    const Coefficients before = ReadCoefficients(source);
    const Coefficients after = ReadCoefficients(all);
    // Any mark whose channels differ is coloured; a grey source then gains chroma.
    bool colourMark = false;
    for (const MarkRecipe& recipe : c.marks)
        colourMark = colourMark || qRed(recipe.colour) != qGreen(recipe.colour) || qGreen(recipe.colour) != qBlue(recipe.colour);
    // A grey source gains two chroma components only when some mark has colour; otherwise the
    // component count is the source's.
    const size_t components = c.photo == Photo::Grey && colourMark ? 3 : before.blocks.size();
    ASSERT_EQ(after.blocks.size(), components);
    EXPECT_EQ(ReadCoefficients(allReversed).blocks.size(), components);
    std::vector<Coefficients> each;
    for (const QString& path : alone)
        each.push_back(ReadCoefficients(path));
    std::vector<QImage> stored;
    for (const QImage& cover : covers)
        stored.push_back(StoredForOrientation(cover, orientation));
    const int mcuWidth = 8 * before.maxH, mcuHeight = 8 * before.maxV;
    int kept = 0, single = 0, shared = 0;
    for (size_t comp = 0; comp < after.blocks.size(); ++comp) {
        const int blocksX = after.widthInBlocks[comp];
        for (int by = 0; by < after.heightInBlocks[comp]; ++by)
            for (int bx = 0; bx < blocksX; ++bx) {
                // Blocks to MCU as in the single-mark test: block index divided by the sampling
                // factor.
                const int mx = bx / after.h[comp], my = by / after.v[comp];
                std::vector<size_t> reaching;
                for (size_t m = 0; m < stored.size(); ++m) {
                    bool touched = false;
                    for (int y = my * mcuHeight; y < std::min((my + 1) * mcuHeight, stored[m].height()) && !touched; ++y)
                        for (int x = mx * mcuWidth; x < std::min((mx + 1) * mcuWidth, stored[m].width()) && !touched; ++x)
                            touched = stored[m].pixel(x, y) != qRgb(0, 0, 0);
                    if (touched)
                        reaching.push_back(m);
                }
                const size_t at = (size_t(by) * size_t(blocksX) + size_t(bx)) * DCTSIZE2;
                const JCOEF* got = after.blocks[comp].data() + at;
                if (reaching.empty()) {
                    // A block no mark reaches keeps the source's coefficients; in the chroma a
                    // grey source gained, such a block must be all zero.
                    if (comp < before.blocks.size()) {
                        EXPECT_TRUE(std::equal(got, got + DCTSIZE2, before.blocks[comp].data() + at))
                            << "untouched: component " << comp << " block " << bx << "," << by;
                    } else {
                        EXPECT_TRUE(std::all_of(got, got + DCTSIZE2, [](JCOEF k) { return k == 0; }))
                            << "neutral chroma: component " << comp << " block " << bx << "," << by;
                    }
                    ++kept;
                } else if (reaching.size() == 1 && comp < each[reaching[0]].blocks.size()) {
                    EXPECT_TRUE(std::equal(got, got + DCTSIZE2, each[reaching[0]].blocks[comp].data() + at))
                        << "mark " << reaching[0] << " alone: component " << comp << " block " << bx << "," << by;
                    ++single;
                } else {
                    ++shared;
                }
            }
    }
    // Both kinds must occur, so neither a copy of the source nor a full re-encode passes.
    EXPECT_GT(kept, 0);
    EXPECT_GT(single + shared, 0);

    // At every mark's centre the last mark covering it opaquely is on top, in either order.
    const QImage allPixels = ReadImage(all).image, reversedPixels = ReadImage(allReversed).image;
    std::vector<QImage> alonePixels;
    for (const QString& path : alone)
        alonePixels.push_back(ReadImage(path).image);
    // CMYK goes through its own conversion to the displayed pixels, so it gets more room.
    const int tolerance = c.photo == Photo::Cmyk ? 10 : 6;
    for (size_t m = 0; m < laid.size(); ++m) {
        const QPoint centre(std::clamp(placed[m]->position.x + placed[m]->layer.width() / 2, 0, c.width - 1),
                            std::clamp(placed[m]->position.y + placed[m]->layer.height() / 2, 0, c.height - 1));
        // In order the last covering mark is on top; reversed, the first.
        std::vector<size_t> covering;
        // Only opaque coverage (white) decides which mark is on top at the centre.
        for (size_t k = 0; k < covers.size(); ++k)
            if (covers[k].pixel(centre) == qRgb(255, 255, 255))
                covering.push_back(k);
        ASSERT_FALSE(covering.empty());
        // Laid in order, the last covering mark is on top; reversed, the first.
        const size_t top = covering.back(), topReversed = covering.front();
        SCOPED_TRACE(::testing::Message() << "centre of mark " << m);
        EXPECT_TRUE(Near(allPixels.pixel(centre), alonePixels[top].pixel(centre), tolerance))
            << std::hex << allPixels.pixel(centre) << " " << alonePixels[top].pixel(centre);
        EXPECT_TRUE(Near(reversedPixels.pixel(centre), alonePixels[topReversed].pixel(centre), tolerance))
            << std::hex << reversedPixels.pixel(centre) << " " << alonePixels[topReversed].pixel(centre);
        // When the orders put different marks on top, the two outputs must differ clearly at that
        // centre.
        if (top != topReversed) {
            EXPECT_FALSE(Near(allPixels.pixel(centre), reversedPixels.pixel(centre), 40));
        }
    }

    // As close to the engine laying every mark in order, each from its own profile, as the
    // full path's own encoding comes (CMYK is composed in its own numbers, which the
    // engine never sees).
    if (c.photo == Photo::Cmyk)
        return;
    LoadedImage loaded = ReadImage(source);
    QImage full = loaded.image;
    {
        ImageView view = ViewOf(full);
        // Each mark composed in turn, converted from its own profile to the photo's, as the block
        // path does.
        for (const auto& mark : laid)
            ComposeWatermark(view, *mark->cache, mark->settings, kDefaultBackground,
                             MarkConversionFor(loaded.iccProfile, mark->cache->colourProfile()).get());
    }
    const bool grey = c.photo == Photo::Grey;
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("full")));
    const QString fullTarget = dir_.filePath(QStringLiteral("full/photo.jpg"));
    ASSERT_EQ(WriteImageNoOverwrite(full, fullTarget, source).outcome, WriteOutcome::Written);
    const double fullPathPsnr = Psnr(ReadImage(fullTarget).image, full, grey);
    EXPECT_GT(Psnr(allPixels, full, grey), grey ? 40.0 : fullPathPsnr - 1.0);
}

// Saturated colours, whose chroma shows; light and dark grey have none.
constexpr QRgb kRed = qRgb(220, 30, 30), kBlue = qRgb(20, 40, 210), kGreen = qRgb(30, 200, 60);
constexpr QRgb kLight = qRgb(230, 230, 230), kDark = qRgb(40, 40, 40);

// Cases cover marks far apart, on the same MCU rows, nested at the centre, on a turned,
// progressive, CMYK or grey photo.
INSTANTIATE_TEST_SUITE_P(
    Marks, SeveralMarksTest,
    ::testing::Values(
        SeveralCase{"opposite_corners", Photo::P3Tagged,
                    {{WatermarkAnchor::TopLeft, {40, 21}, kRed, true}, {WatermarkAnchor::BottomRight, {60, 30}, kBlue}}},
        // Both on the same MCU rows: the MCUs between them are not re-encoded.
        SeveralCase{"same_rows_apart", Photo::P3Tagged,
                    {{WatermarkAnchor::BottomLeft, {50, 20}, kGreen}, {WatermarkAnchor::BottomRight, {50, 20}, kRed, true}},
                    400, 93},
        SeveralCase{"overlapping", Photo::P3Tagged,
                    {{WatermarkAnchor::Center, {120, 70}, kRed}, {WatermarkAnchor::Center, {64, 48}, kBlue}}},
        SeveralCase{"overlapping_turned", Photo::Turned6,
                    {{WatermarkAnchor::Center, {80, 50}, kGreen}, {WatermarkAnchor::Center, {40, 30}, kRed},
                     {WatermarkAnchor::TopRight, {30, 20}, kBlue}}},
        SeveralCase{"progressive_corners", Photo::Progressive,
                    {{WatermarkAnchor::TopRight, {40, 21}, kBlue}, {WatermarkAnchor::BottomLeft, {60, 30}, kGreen}}},
        SeveralCase{"cmyk_corners", Photo::Cmyk,
                    {{WatermarkAnchor::TopLeft, {40, 21}, kRed, true}, {WatermarkAnchor::BottomRight, {60, 30}, kBlue}}},
        SeveralCase{"cmyk_overlapping", Photo::Cmyk,
                    {{WatermarkAnchor::Center, {100, 60}, kRed}, {WatermarkAnchor::Center, {50, 36}, kGreen, true}}},
        // A grey photograph takes colour for any coloured mark, and stays grey under grey ones.
        SeveralCase{"grey_grey_and_colour", Photo::Grey,
                    {{WatermarkAnchor::TopLeft, {40, 21}, kLight}, {WatermarkAnchor::BottomRight, {60, 30}, kRed}}},
        SeveralCase{"grey_both_grey", Photo::Grey,
                    {{WatermarkAnchor::TopLeft, {40, 21}, kLight}, {WatermarkAnchor::Center, {60, 30}, kDark}}},
        SeveralCase{"grey_overlapping", Photo::Grey,
                    {{WatermarkAnchor::Center, {100, 60}, kBlue}, {WatermarkAnchor::Center, {50, 30}, kLight}}}),
    [](const auto& test) { return std::string(test.param.name); });

// A mark that draws nothing (no layer, or no visibility) is left out: the others give the
// bytes they give alone, and with none at all every block is kept.
TEST(SeveralMarks, MarksThatDrawNothingAreLeftOut) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("photo.jpg"));
    WriteBytes(source, EncodeWithLibjpeg(Noise(147, 93), {}));
    const LaidMark logo(MarkRecipe{WatermarkAnchor::BottomRight, {40, 21}, kRed});
    LaidMark invisible(MarkRecipe{WatermarkAnchor::TopLeft, {40, 21}, kBlue});
    invisible.settings.visibility = 0;
    // A mark whose producer gives no layer at all.
    const MarkForBlocks none{[](Size, const ColourConversion*) { return std::shared_ptr<const PreparedWatermark>(); }, {}, 200};

    const QString alone = dir.filePath(QStringLiteral("alone.jpg"));
    // The single-mark overload as reference for the bytes.
    ASSERT_TRUE(WriteJpegKeepingBlocks(source, alone, *logo.cache, logo.settings).applied);
    // Marks that draw nothing are placed before, between and after the one that draws.
    const std::vector<MarkForBlocks> withNothing{none, logo.forBlocks(), invisible.forBlocks(), none};
    const QString mixed = dir.filePath(QStringLiteral("mixed.jpg"));
    ASSERT_TRUE(WriteJpegKeepingBlocks(source, mixed, withNothing).applied);
    // Whole files compared: the left-out marks change not a byte.
    EXPECT_EQ(ReadBytes(mixed), ReadBytes(alone));

    const std::vector<MarkForBlocks> nothing{none, invisible.forBlocks()};
    const QString kept = dir.filePath(QStringLiteral("kept.jpg"));
    const BlockKeepingResult result = WriteJpegKeepingBlocks(source, kept, nothing);
    ASSERT_TRUE(result.applied);
    EXPECT_EQ(result.report.outcome, WriteOutcome::Written);
    // With no mark that draws, every component's coefficients are the source's.
    EXPECT_EQ(ReadCoefficients(kept).blocks, ReadCoefficients(source).blocks);
}

}  // namespace
}  // namespace bildsiegel::imaging
