// JPEG to JPEG keeping the source's blocks: every block outside the MCUs the mark
// touches keeps its coefficients, the tables and sampling stay the source's, the pixels
// match the full decode, compose and encode, and the Exif orientation is honoured.

#include "Fixtures.h"
#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/JpegEncoder.h"
#include "imaging/JpegKeepingBlocks.h"
#include "watermark/ComposeWatermark.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace bildsiegel::imaging {
namespace {

using namespace testing;

// Every block's coefficients, per component, in file order.
struct Coefficients {
    int maxH = 1, maxV = 1;
    std::vector<int> h, v, widthInBlocks, heightInBlocks;
    std::vector<std::vector<JCOEF>> blocks;  // per component: 64 per block, row by row
};

Coefficients ReadCoefficients(const QString& path) {
    Coefficients out;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return out;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    out.maxH = info.max_h_samp_factor;
    out.maxV = info.max_v_samp_factor;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        out.h.push_back(component.h_samp_factor);
        out.v.push_back(component.v_samp_factor);
        out.widthInBlocks.push_back(int(component.width_in_blocks));
        out.heightInBlocks.push_back(int(component.height_in_blocks));
        std::vector<JCOEF> all;
        for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
            JBLOCKARRAY row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[c], y, 1, FALSE);
            for (JDIMENSION x = 0; x < component.width_in_blocks; ++x)
                all.insert(all.end(), row[0][x], row[0][x] + DCTSIZE2);
        }
        out.blocks.push_back(std::move(all));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return out;
}

// Not symmetric in either direction: a wrong mirror or turn shows.
QImage Mark(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(255, 255, 255, 140));
    for (int y = 0; y < height / 3; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgba(10, 10, 200, 255));
    return image;
}

double Psnr(const QImage& a, const QImage& b, bool grey) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (grey) {
                const double d = qGray(p) - qGray(q);
                sum += 3 * d * d;
            } else {
                for (const int shift : {0, 8, 16}) {
                    const double d = int((p >> shift) & 255) - int((q >> shift) & 255);
                    sum += d * d;
                }
            }
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Case {
    const char* name;
    JpegRecipe recipe;
    int width = 147, height = 93;  // not multiples of 16
    int orientation = 1;
    WatermarkAnchor anchor = WatermarkAnchor::TopLeft;
    bool fit = false;
    bool shadow = false;
    QSize mark{40, 21};
    bool tile = false;
};

class KeepingBlocksTest : public ::testing::TestWithParam<Case> {
protected:
    QTemporaryDir dir_;
};

TEST_P(KeepingBlocksTest, KeepsUntouchedBlocksAndMatchesTheFullPath) {
    const Case& c = GetParam();
    const bool grey = c.recipe.model == JpegRecipe::Model::Grey;
    const QImage upright = Noise(c.width, c.height);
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

    const BlockKeepingResult result = WriteJpegKeepingBlocks(source, target, cache, settings);
    ASSERT_TRUE(result.applied);
    ASSERT_EQ(result.report.outcome, WriteOutcome::Written) << result.report.result.message.toStdString();
    EXPECT_EQ(result.display.size(), QSize((upright.width() + 7) / 8, (upright.height() + 7) / 8));

    // Where the layer lies, as the user sees the photo, turned into the stored frame.
    const std::shared_ptr<const PreparedWatermark> placed = cache.prepared({c.width, c.height}, settings);
    QImage coverUpright(c.width, c.height, QImage::Format_RGB32);
    coverUpright.fill(Qt::black);
    const TileRange& tiles = placed->tiles;
    for (int row = tiles.firstRow; row <= tiles.lastRow; ++row)
        for (int column = tiles.firstColumn; column <= tiles.lastColumn; ++column)
            for (int y = 0; y < placed->layer.height(); ++y)
                for (int x = 0; x < placed->layer.width(); ++x) {
                    const int ux = placed->position.x + column * tiles.step.width + x;
                    const int uy = placed->position.y + row * tiles.step.height + y;
                    if (ux >= 0 && uy >= 0 && ux < c.width && uy < c.height)
                        coverUpright.setPixel(ux, uy, qRgb(255, 255, 255));
                }
    const QImage cover = StoredForOrientation(coverUpright, c.orientation);

    const Coefficients before = ReadCoefficients(source);
    const Coefficients after = ReadCoefficients(target);
    // The mark has colour: a grey source is written in colour, its grey as luma (the
    // chroma is looked at in ColourModelsTest).
    ASSERT_EQ(after.blocks.size(), grey ? 3 : before.blocks.size());
    const int mcuWidth = 8 * before.maxH, mcuHeight = 8 * before.maxV;
    int kept = 0, changed = 0;
    for (size_t comp = 0; comp < before.blocks.size(); ++comp) {
        ASSERT_EQ(after.h[comp], before.h[comp]);
        ASSERT_EQ(after.v[comp], before.v[comp]);
        ASSERT_EQ(after.blocks[comp].size(), before.blocks[comp].size());
        const int blocksPerMcuX = before.h[comp], blocksPerMcuY = before.v[comp];
        for (int by = 0; by < before.heightInBlocks[comp]; ++by)
            for (int bx = 0; bx < before.widthInBlocks[comp]; ++bx) {
                const int mx = bx / blocksPerMcuX, my = by / blocksPerMcuY;
                bool touched = false;
                for (int y = my * mcuHeight; y < std::min((my + 1) * mcuHeight, cover.height()) && !touched; ++y)
                    for (int x = mx * mcuWidth; x < std::min((mx + 1) * mcuWidth, cover.width()); ++x)
                        if (cover.pixel(x, y) != qRgb(0, 0, 0)) {
                            touched = true;
                            break;
                        }
                const size_t at = (size_t(by) * size_t(before.widthInBlocks[comp]) + size_t(bx)) * DCTSIZE2;
                const bool same = std::equal(before.blocks[comp].begin() + long(at), before.blocks[comp].begin() + long(at) + DCTSIZE2,
                                             after.blocks[comp].begin() + long(at));
                if (!touched) {
                    EXPECT_TRUE(same) << "component " << comp << " block " << bx << "," << by;
                    ++kept;
                }
                changed += same ? 0 : 1;
            }
    }
    EXPECT_GT(changed, 0);

    const std::optional<detail::JpegSourceEncoding> in = detail::ReadJpegSourceEncoding(source);
    const std::optional<detail::JpegSourceEncoding> out = detail::ReadJpegSourceEncoding(target);
    ASSERT_TRUE(in && out);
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
    ASSERT_EQ(WriteImageNoOverwrite(full, fullTarget, source).outcome, WriteOutcome::Written);
    const double fullPathPsnr = Psnr(ReadImage(fullTarget).image, full, grey);
    EXPECT_GT(Psnr(written.image, full, grey), grey ? 40.0 : fullPathPsnr - 1.0);
    // And the mark is where the full path put it, not merely somewhere.
    const QPoint inMark(std::clamp(placed->position.x + placed->layer.width() / 2, 0, c.width - 1),
                        std::clamp(placed->position.y + placed->layer.height() / 2, 0, c.height - 1));
    EXPECT_TRUE(Near(written.image.pixel(inMark), full.pixel(inMark), grey ? 40 : 24));

    if (c.orientation != 1) {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(target).toStdString());
        image->readMetadata();
        EXPECT_EQ(image->exifData()["Exif.Image.Orientation"].toLong(), c.orientation);
    }
}

JpegRecipe With(void (*change)(JpegRecipe&)) {
    JpegRecipe recipe;
    change(recipe);
    return recipe;
}

Case Oriented(const char* name, int orientation) {
    Case c{name, {}};
    c.orientation = orientation;
    c.anchor = WatermarkAnchor::BottomRight;
    c.mark = {60, 30};
    return c;
}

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
        Case{"tiled_turned", {}, 147, 93, 6, WatermarkAnchor::Center, false, false, {24, 12}, true}),
    [](const auto& test) { return std::string(test.param.name); });

// ICC chunks numbered wrongly, as some cameras and editors write them, make libjpeg warn
// about the APP2 segments, not about the image: the photo keeps its blocks, its metadata
// and its profile, whose chunks are then taken in the order they are stored.
struct IccNumbering {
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
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_GT(profile.size(), 128);
    const QByteArray tagged = EditMetadata(EncodeWithLibjpeg(Noise(147, 93), {}), [](Exiv2::Image& image) {
        Exiv2::ExifData exif;
        exif["Exif.Image.Artist"] = "Anna Beispiel";
        image.setExifData(exif);
        Exiv2::XmpData xmp;
        xmp["Xmp.photoshop.City"] = "Köln";
        image.setXmpData(xmp);
    });
    const QString source = dir_.filePath(QStringLiteral("photo.jpg"));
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
    if (GetParam().halvesSwapped) {
        EXPECT_FALSE(image->iccProfileDefined());
        return;
    }
    ASSERT_TRUE(image->iccProfileDefined());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_), int(image->iccProfile()->size_)), profile);
}

INSTANTIATE_TEST_SUITE_P(
    Numberings, MisnumberedIccTest,
    ::testing::Values(IccNumbering{"duplicated", {{1, 2}, {1, 2}}}, IccNumbering{"zero", {{0, 2}, {0, 2}}},
                      IccNumbering{"counts_disagree", {{1, 2}, {2, 3}}}, IccNumbering{"each_one_of_one", {{1, 1}, {1, 1}}},
                      IccNumbering{"count_too_high", {{1, 3}, {2, 3}}},
                      IccNumbering{"no_profile_in_stored_order", {{1, 1}, {1, 1}}, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(KeepingBlocks, SourcesItCannotKeepAreLeftToTheFullPath) {
    QTemporaryDir dir;
    QImage markImage = Mark(10, 6);
    WatermarkCache cache(Image::copyOf(ViewOf(markImage)));
    JpegRecipe arithmetic;
    arithmetic.arithmetic = true;
    const QByteArray whole = EncodeWithLibjpeg(Noise(64, 48), {});
    // A frame header naming quantisation table 17 of the four there are.
    QByteArray table17 = whole;
    table17[table17.indexOf("\xff\xc0") + 12] = char(17);
    // A scan header selecting Huffman table 9 (its selectors are four bits wide).
    QByteArray huffman9 = whole;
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
        ASSERT_FALSE(source.bytes.isEmpty());
        const QString path = dir.filePath(QString::fromLatin1(source.name) + QStringLiteral(".jpg"));
        WriteBytes(path, source.bytes);
        const BlockKeepingResult result =
            WriteJpegKeepingBlocks(path, dir.filePath(QStringLiteral("out/") + QFileInfo(path).fileName()), cache, {});
        EXPECT_FALSE(result.applied);
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("out"))).isEmpty());
    }
}

}  // namespace
}  // namespace bildsiegel::imaging
