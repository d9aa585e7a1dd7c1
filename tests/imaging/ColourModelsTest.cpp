// Photographs in grey, CMYK and YCCK through the block-keeping JPEG writer and the reader:
// the blocks outside the mark stay the source's, the photograph keeps its colour model
// (a grey one takes colour only for a coloured mark), and the mark's colour is what
// Little CMS makes of it in the photograph's profile. libjpeg and djpeg judge.

#include "Fixtures.h"
#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"
#include "imaging/JpegKeepingBlocks.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QColorSpace>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace bildsiegel::imaging {
namespace {

using namespace testing;

// One file as libjpeg sees it: the first pass of DecodeWithLibjpeg fills the colour model,
// component count, Adobe flag, ICC profile and coefficients, and the second fills width, height
// and pixels.
struct Decoded {
    J_COLOR_SPACE model = JCS_UNKNOWN;
    int components = 0;
    bool adobe = false;
    JpegBlocks coefficients;
    QByteArray icc;
    int width = 0, height = 0;
    std::vector<uchar> pixels;  // as libjpeg hands them out: C,M,Y,K for CMYK, else R,G,B or grey
};

// The file's coefficients and, decoded again by libjpeg, its pixels.
Decoded DecodeWithLibjpeg(const QString& path) {
    Decoded out;
    // Each pass opens the file and builds its own decompressor, and both are released at the end
    // of the iteration; the header pass aborts before any pixel is decoded.
    for (const bool pixels : {false, true}) {
        FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
        if (!file)
            return out;
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        // APP2 markers must be kept before the header is read, or jpeg_read_icc_profile has
        // nothing to assemble the profile from.
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        if (!pixels) {
            out.model = info.jpeg_color_space;
            out.components = info.num_components;
            out.adobe = info.saw_Adobe_marker;
            JOCTET* icc = nullptr;
            unsigned int length = 0;
            if (jpeg_read_icc_profile(&info, &icc, &length))
                out.icc = QByteArray(reinterpret_cast<const char*>(icc), qsizetype(length));
            std::free(icc);
            out.coefficients = ReadJpegBlocks(path);
            jpeg_abort_decompress(&info);
        } else {
            // Four components are asked for as CMYK, so libjpeg turns YCCK into C,M,Y,K instead of
            // RGB; one component stays grey and anything else becomes RGB.
            info.out_color_space = info.num_components == 4 ? JCS_CMYK : info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
            jpeg_start_decompress(&info);
            out.width = int(info.output_width);
            out.height = int(info.output_height);
            // One byte per channel: 99 × 67 × 4 = 26 532 bytes for a four-component photograph of
            // the test's size.
            out.pixels.resize(size_t(out.width) * size_t(out.height) * size_t(info.output_components));
            while (info.output_scanline < info.output_height) {
                // Each scanline goes straight into its row of the buffer, found at scanline ×
                // width × channels.
                JSAMPROW row = out.pixels.data() + size_t(info.output_scanline) * size_t(out.width) * size_t(info.output_components);
                jpeg_read_scanlines(&info, &row, 1);
            }
            jpeg_finish_decompress(&info);
        }
        jpeg_destroy_decompress(&info);
        std::fclose(file);
    }
    return out;
}

// djpeg's pixels of a grey or colour JPEG, as grey values or R,G,B.
std::vector<uchar> Djpeg(const QString& path, int& channels) {
    QProcess djpeg;
    // With -pnm, djpeg writes PGM (P5) for grey and PPM (P6) for colour to standard output.
    djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), path});
    djpeg.waitForFinished(30000);
    const QByteArray pnm = djpeg.readAllStandardOutput();
    channels = pnm.startsWith("P5") ? 1 : 3;
    // "P5\n<w> <h>\n255\n": the pixels follow the third line.
    int lines = 0;
    qsizetype at = 0;
    while (lines < 3 && at < pnm.size())
        lines += pnm[at++] == '\n' ? 1 : 0;
    // What remains is the raw 8-bit samples, row by row, one or three per pixel.
    return std::vector<uchar>(pnm.begin() + at, pnm.end());
}

// Converts sRGB to the given CMYK profile, relative colorimetric with black-point compensation;
// Little CMS's 8-bit CMYK counts ink, with 255 as full ink, and is not inverted.
std::array<int, 4> LcmsToCmyk(QRgb colour, const QByteArray& profile) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION);
    const uchar in[3] = {uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour))};
    uchar out[4] = {};
    cmsDoTransform(t, in, out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    return {out[0], out[1], out[2], out[3]};
}

// The reverse of LcmsToCmyk: ink amounts from 0 to 255 in the press profile become an sRGB colour,
// with the same intent and flags.
QRgb LcmsCmykToSrgb(const uchar ink[4], const QByteArray& profile) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHTRANSFORM t = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION);
    uchar out[3] = {};
    cmsDoTransform(t, ink, out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    return qRgb(out[0], out[1], out[2]);
}

// An sRGB grey in a grey profile, by Little CMS (no profile: the same number).
int LcmsToGrey(int level, const QByteArray& profile) {
    if (profile.isEmpty())
        return level;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE grey = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, grey, TYPE_GRAY_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION);
    // An sRGB grey is three equal channels, which are converted down to the grey profile's single
    // channel.
    const uchar in[3] = {uchar(level), uchar(level), uchar(level)};
    uchar out = 0;
    cmsDoTransform(t, in, &out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(grey);
    cmsCloseProfile(srgb);
    return out;
}

// L* of a colour in a profile, by Little CMS.
double Lightness(const QByteArray& profile, const uchar* colour, bool grey) {
    cmsHPROFILE from = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // A grey profile takes one channel and an RGB one takes three; the Lab output in doubles gives
    // L* on its 0 to 100 scale.
    cmsHTRANSFORM t = cmsCreateTransform(from, grey ? TYPE_GRAY_8 : TYPE_RGB_8, lab, TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIELab out{};
    cmsDoTransform(t, colour, &out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(from);
    return out.L;
}

// A D50 grey profile with a plain 1.8 gamma curve, unlike sRGB's, so a tagged grey converts to a
// different level than an untagged one.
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

// Ink that varies across the photograph, every channel somewhere.
std::vector<uchar> InkNoise(int width, int height) {
    std::vector<uchar> ink(size_t(width) * size_t(height) * 4);
    quint32 state = 4242;
    for (size_t i = 0; i < ink.size(); ++i) {
        // A linear congruential step; quint32 arithmetic wraps at 2^32, and the top four bits give
        // 0 to 15 of noise.
        state = state * 1664525u + 1013904223u;
        // The ink rises with the column, i / 4 % width: column 40 gets 80 to 95 in every channel,
        // and column 98, the last at this width, gets 196 to 211.
        ink[i] = uchar((i / 4 % size_t(width)) * 2 + (state >> 28));
    }
    return ink;
}

QImage GreyNoise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 1234;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Grey rises with x and y and wraps at 256: at x 98, y 66 it is 262 plus up to 15,
            // masked down to 6 to 21.
            const int g = (x * 2 + y + int(state >> 28)) & 255;
            image.setPixel(x, y, qRgb(g, g, g));
        }
    return image;
}

// Grey is untagged, and GreyTagged carries GreyProfile in an ICC segment; Cmyk and Ycck are
// four-component files from the CMYK encoder.
enum class Source { Grey, GreyTagged, Cmyk, Ycck };

struct ColourCase {
    const char* name;
    Source source;
    QRgb mark;
    bool adobe = true;    // CMYK: Adobe's marker and inverted values
    bool profiled = true; // CMYK: with the table-based press profile
    // The sampling factor declared for the grey component; 2 makes an MCU 16 pixels square.
    int greySampling = 1;
};

class ColourModelsTest : public ::testing::TestWithParam<ColourCase> {
protected:
    QTemporaryDir dir_;
};

constexpr int kWidth = 99, kHeight = 67;  // not multiples of 16

TEST_P(ColourModelsTest, KeepsTheBlocksOutsideAndTheColourModel) {
    const ColourCase& c = GetParam();
    const bool grey = c.source == Source::Grey || c.source == Source::GreyTagged;
    const QByteArray press = LutCmykProfile();
    QByteArray jpeg;
    if (grey) {
        JpegRecipe recipe;
        recipe.model = JpegRecipe::Model::Grey;
        recipe.quality = 95;
        recipe.greySampling = c.greySampling;
        jpeg = EncodeWithLibjpeg(GreyNoise(kWidth, kHeight), recipe);
        // The profile segment is added to libjpeg's output afterwards, so the pixels are the same
        // as in the untagged case.
        if (c.source == Source::GreyTagged)
            jpeg = WithIccSegment(jpeg, GreyProfile());
    } else {
        CmykRecipe recipe;
        recipe.ycck = c.source == Source::Ycck;
        recipe.adobe = c.adobe;
        recipe.icc = c.profiled ? press : QByteArray();
        jpeg = EncodeCmykWithLibjpeg(InkNoise(kWidth, kHeight), kWidth, kHeight, recipe);
    }
    const QString source = dir_.filePath(QStringLiteral("photo.jpg"));
    WriteBytes(source, jpeg);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("out")));
    const QString target = dir_.filePath(QStringLiteral("out/photo.jpg"));

    // A 24 × 16 opaque mark in the case's colour, centred at full visibility and not fitted, so it
    // covers exactly the rectangle computed below.
    QImage markImage(24, 16, QImage::Format_ARGB32);
    markImage.fill(c.mark);
    WatermarkCache cache(Image::copyOf(ViewOf(markImage)));
    WatermarkSettings settings;
    settings.anchor = WatermarkAnchor::Center;
    settings.fitToPhoto = false;
    settings.visibility = 255;
    const BlockKeepingResult result = WriteJpegKeepingBlocks(source, target, cache, settings);
    ASSERT_TRUE(result.applied);
    ASSERT_EQ(result.report.outcome, WriteOutcome::Written) << result.report.result.message.toStdString();

    const Decoded before = DecodeWithLibjpeg(source);
    const Decoded after = DecodeWithLibjpeg(target);
    const bool colourMark = qRed(c.mark) != qGreen(c.mark) || qGreen(c.mark) != qBlue(c.mark);
    const int expectedComponents = grey ? (colourMark ? 3 : 1) : 4;
    ASSERT_EQ(after.components, expectedComponents);
    // Grey promoted to colour is stored as YCbCr; four-component files keep the source's model,
    // CMYK or YCCK.
    EXPECT_EQ(after.model, grey ? (colourMark ? JCS_YCbCr : JCS_GRAYSCALE) : before.model);
    if (!grey) {
        EXPECT_EQ(after.adobe, before.adobe);
        EXPECT_EQ(after.icc, before.icc);  // the CMYK profile stays on the CMYK data
    }

    // The MCUs the mark touches; every block outside them is the source's.
    const QRect mark((kWidth - 24) / 2, (kHeight - 16) / 2, 24, 16);
    // An MCU spans 8 pixels per unit of the largest sampling factor: 8 for 1 × 1 grey, and 16 for
    // the 2 × 2 case.
    const int mcuWidth = 8 * before.coefficients.maxH, mcuHeight = 8 * before.coefficients.maxV;
    // The mark's rectangle grown out to whole MCUs: with 8-pixel MCUs, x 37 to 60 and y 25 to 40
    // become 32 to 63 and 24 to 47.
    const QRect touched(QPoint(mark.left() / mcuWidth * mcuWidth, mark.top() / mcuHeight * mcuHeight),
                        QPoint((mark.right() / mcuWidth + 1) * mcuWidth - 1, (mark.bottom() / mcuHeight + 1) * mcuHeight - 1));
    int kept = 0;
    for (int comp = 0; comp < after.components; ++comp) {
        const int from = std::min(comp, before.components - 1);
        const int blocksX = after.coefficients.widthInBlocks[size_t(comp)];
        for (int by = 0; by < after.coefficients.heightInBlocks[size_t(comp)]; ++by)
            for (int bx = 0; bx < blocksX; ++bx) {
                // Pixels per block in this component are maxH / h × 8: with a largest factor of 2,
                // a component sampled 1 has blocks covering 16 pixels, and one sampled 2 has
                // blocks covering 8.
                const int scaleX = after.coefficients.maxH / after.coefficients.h[size_t(comp)] * 8, scaleY = after.coefficients.maxV / after.coefficients.v[size_t(comp)] * 8;
                // Blocks reaching into the touched MCUs may change; only the others are checked.
                if (QRect(bx * scaleX, by * scaleY, scaleX, scaleY).intersects(touched))
                    continue;
                // Blocks are stored row by row, with 64 coefficients (DCTSIZE2) in each.
                const size_t at = (size_t(by) * size_t(blocksX) + size_t(bx)) * DCTSIZE2;
                const JCOEF* got = after.coefficients.blocks[size_t(comp)].data() + at;
                // A component the source had must match it coefficient for coefficient.
                if (comp < before.components) {
                    EXPECT_TRUE(std::equal(got, got + DCTSIZE2, before.coefficients.blocks[size_t(from)].data() + at))
                        << "component " << comp << " block " << bx << "," << by;
                } else {  // chroma of a grey photograph: neutral
                    // When all coefficients are zero, DC included, the block decodes to the mid
                    // level 128, which carries no colour in YCbCr.
                    EXPECT_TRUE(std::all_of(got, got + DCTSIZE2, [](JCOEF k) { return k == 0; }))
                        << "chroma " << comp << " block " << bx << "," << by;
                }
                // Counting the checked blocks keeps the test from passing when the touched area
                // covers the whole photograph.
                ++kept;
            }
    }
    EXPECT_GT(kept, 0);

    const QPoint centre = mark.center();
    // The mark's centre, (48, 32) here, as an index in a one-channel pixel grid: 32 × 99 + 48 =
    // 3216; the channel count multiplies it below.
    const size_t centreAt = size_t(centre.y()) * size_t(kWidth) + size_t(centre.x());
    if (grey) {
        // djpeg: outside the touched MCUs every pixel is the source's grey.
        int sourceChannels = 0, targetChannels = 0;
        const std::vector<uchar> was = Djpeg(source, sourceChannels);
        const std::vector<uchar> is = Djpeg(target, targetChannels);
        ASSERT_EQ(sourceChannels, 1);
        ASSERT_EQ(targetChannels, expectedComponents);
        ASSERT_EQ(was.size(), size_t(kWidth) * kHeight);
        ASSERT_EQ(is.size(), was.size() * size_t(targetChannels));
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (touched.contains(x, y))
                    continue;
                const size_t at = size_t(y) * size_t(kWidth) + size_t(x);
                for (int k = 0; k < targetChannels; ++k)
                    differing += is[at * size_t(targetChannels) + size_t(k)] != was[at] ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        if (!colourMark) {
            // A grey mark on grey stays one channel: untagged, (90, 90, 90) expects 90; tagged, it
            // expects Little CMS's conversion through GreyProfile, within 3 either way.
            EXPECT_NEAR(is[centreAt], LcmsToGrey(qRed(c.mark), c.source == Source::GreyTagged ? GreyProfile() : QByteArray()), 3);
        } else if (c.source == Source::Grey) {
            const QRgb got = qRgb(is[3 * centreAt], is[3 * centreAt + 1], is[3 * centreAt + 2]);
            EXPECT_TRUE(Near(got, c.mark, 6)) << std::hex << got;
        } else {
            // Tagged grey in colour: an RGB profile whose greys are the grey profile's.
            ASSERT_EQ(after.icc.mid(16, 4), "RGB ");
            const QByteArray greyProfile = GreyProfile();
            // Black, white and three levels between: an equal-channel grey must have, within 0.5,
            // the L* that the grey profile gives the same level.
            for (const uchar level : {uchar(0), uchar(40), uchar(128), uchar(220), uchar(255)}) {
                const uchar rgb[3] = {level, level, level};
                EXPECT_NEAR(Lightness(after.icc, rgb, false), Lightness(greyProfile, &level, true), 0.5) << int(level);
            }
        }
        return;
    }
    // The mark's ink: through the press profile as Little CMS converts it, or the naive formula.
    std::array<int, 4> expected{};
    // A profiled file expects Little CMS's conversion, and an untagged one expects the formula
    // below.
    if (c.profiled) {
        expected = LcmsToCmyk(c.mark, press);
    } else {
        const int r = qRed(c.mark), g = qGreen(c.mark), b = qBlue(c.mark), most = std::max({r, g, b});
        // K is 255 minus the largest channel, and each ink is what its channel lacks relative to
        // that maximum: (40, 120, 200) gives C 204, M 102, Y 0, K 55.
        expected = {255 - r * 255 / most, 255 - g * 255 / most, 255 - b * 255 / most, 255 - most};
    }
    for (int k = 0; k < 4; ++k) {
        const int stored = after.pixels[centreAt * 4 + size_t(k)];
        // JPEG's loss at quality 95; YCCK's quantised chroma moves yellow ink most (B takes 1.772 Cb).
        EXPECT_NEAR(c.adobe ? 255 - stored : stored, expected[size_t(k)], c.source == Source::Ycck ? 8 : 4)
            << "channel " << k << ": " << (c.adobe ? 255 - stored : stored) << " for " << expected[size_t(k)];
    }
}

// The 2 × 2 case spells out adobe and profiled only to reach greySampling; each test is named
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Models, ColourModelsTest,
    ::testing::Values(ColourCase{"grey_red_mark", Source::Grey, qRgba(230, 20, 30, 255)},
                      ColourCase{"grey_grey_mark", Source::Grey, qRgba(90, 90, 90, 255)},
                      // Declared 2 x 2: taken block by block, chroma a block per luma block.
                      ColourCase{"grey_2x2_red_mark", Source::Grey, qRgba(230, 20, 30, 255), true, true, 2},
                      ColourCase{"grey_tagged_red_mark", Source::GreyTagged, qRgba(230, 20, 30, 255)},
                      ColourCase{"grey_tagged_grey_mark", Source::GreyTagged, qRgba(200, 200, 200, 255)},
                      ColourCase{"cmyk_adobe_profiled", Source::Cmyk, qRgba(40, 120, 200, 255)},
                      ColourCase{"ycck_adobe_profiled", Source::Ycck, qRgba(40, 120, 200, 255)},
                      ColourCase{"cmyk_plain_untagged", Source::Cmyk, qRgba(40, 120, 200, 255), false, false},
                      ColourCase{"ycck_adobe_untagged", Source::Ycck, qRgba(200, 60, 30, 255), true, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The full path: a CMYK photograph is read through its profile into sRGB and says so, so
// that no output carries its CMYK profile on RGB data.
TEST(ColourModels, CmykIsReadIntoSrgbThroughItsProfile) {
    QTemporaryDir dir;
    const QByteArray press = LutCmykProfile();
    const std::vector<uchar> ink = InkNoise(kWidth, kHeight);
    // All four pairs of CMYK or YCCK, untagged or tagged with the press profile.
    for (const bool ycck : {false, true})
        for (const bool profiled : {false, true}) {
            SCOPED_TRACE(std::string(ycck ? "ycck" : "cmyk") + (profiled ? " profiled" : " untagged"));
            CmykRecipe recipe;
            recipe.ycck = ycck;
            recipe.icc = profiled ? press : QByteArray();
            const QString path = dir.filePath(QStringLiteral("cmyk%1%2.jpg").arg(int(ycck)).arg(int(profiled)));
            WriteBytes(path, EncodeCmykWithLibjpeg(ink, kWidth, kHeight, recipe));
            const LoadedImage loaded = ReadImage(path);
            ASSERT_TRUE(loaded.result) << loaded.result.message.toStdString();
            EXPECT_EQ(loaded.image.colorSpace(), QColorSpace(QColorSpace::SRgb));
            EXPECT_TRUE(loaded.iccProfile.isEmpty());
            const Decoded stored = DecodeWithLibjpeg(path);
            // A corner, an inner point, and the last pixel (98, 66) of a size that is not a
            // multiple of 16.
            for (const QPoint at : {QPoint(3, 5), QPoint(60, 40), QPoint(98, 66)}) {
                uchar pixel[4];
                for (int k = 0; k < 4; ++k)
                    pixel[k] = uchar(255 - stored.pixels[(size_t(at.y()) * kWidth + size_t(at.x())) * 4 + size_t(k)]);
                // Untagged, each of R, G and B is (255 − ink) × (255 − K) / 255: ink 51 with K 51
                // gives 204 × 204 / 255 = 163.
                const QRgb expected = profiled ? LcmsCmykToSrgb(pixel, press)
                                               : qRgb((255 - pixel[0]) * (255 - pixel[3]) / 255,
                                                      (255 - pixel[1]) * (255 - pixel[3]) / 255,
                                                      (255 - pixel[2]) * (255 - pixel[3]) / 255);
                EXPECT_TRUE(Near(loaded.image.pixel(at), expected, 2)) << std::hex << loaded.image.pixel(at);
            }
            const QString png = dir.filePath(QStringLiteral("out%1%2.png").arg(int(ycck)).arg(int(profiled)));
            ASSERT_EQ(WriteImageNoOverwrite(loaded.image, png, path).outcome, WriteOutcome::Written);
            EXPECT_EQ(QImage(png).colorSpace(), QColorSpace(QColorSpace::SRgb));
        }
}

}  // namespace
}  // namespace bildsiegel::imaging
