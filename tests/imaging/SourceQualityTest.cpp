// A JPEG written from a JPEG keeps the source's quality: its quantisation tables, chroma
// subsampling and progressive mode, unless a fixed quality is asked for.

#include "Fixtures.h"
#include "imaging/ImageWriter.h"
#include "imaging/JpegEncoder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace bildsiegel::imaging {
namespace {

using namespace testing;

detail::JpegSourceEncoding EncodingOf(const QString& path) {
    const std::optional<detail::JpegSourceEncoding> encoding = detail::ReadJpegSourceEncoding(path);
    EXPECT_TRUE(encoding.has_value());
    return encoding.value_or(detail::JpegSourceEncoding{});
}

struct SourceCase {
    const char* name;
    JpegRecipe recipe;
};

class SourceQualityTest : public ::testing::TestWithParam<SourceCase> {
protected:
    QTemporaryDir dir_;
};

// The source and the target are both made from 72x40 noise. The target goes into an "out"
// subfolder so it can carry the source's file name without meeting the existing source.jpg.
TEST_P(SourceQualityTest, KeepsTablesSamplingAndProgression) {
    const QString source = dir_.filePath(QStringLiteral("source.jpg"));
    WriteBytes(source, EncodeWithLibjpeg(Noise(72, 40), GetParam().recipe));
    const QString target = dir_.filePath(QStringLiteral("out/source.jpg"));
    // The subfolder is made here because a write into a folder that does not exist fails (see the
    // missing_folder case in WriterTest).
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("out")));
    ASSERT_EQ(WriteImageNoOverwrite(Noise(72, 40), target, source).outcome, WriteOutcome::Written);

    const detail::JpegSourceEncoding in = EncodingOf(source);
    const detail::JpegSourceEncoding out = EncodingOf(target);
    EXPECT_EQ(out.progressive, in.progressive);
    // The output is YCbCr even when the source is grey, so only the grey branch below handles a
    // source without chroma.
    ASSERT_TRUE(out.ycbcr);
    if (in.ycbcr) {
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(out.horizontalSampling[c], in.horizontalSampling[c]) << c;
            EXPECT_EQ(out.verticalSampling[c], in.verticalSampling[c]) << c;
            // Tables are compared through each component's slot index, because the two files may
            // number their quantisation tables differently.
            EXPECT_EQ(out.tables[size_t(out.tableSlot[c])], in.tables[size_t(in.tableSlot[c])]) << c;
        }
    } else {
        // Grey: its one table serves the luminance; the chroma gets the same quality.
        EXPECT_EQ(out.tables[size_t(out.tableSlot[0])], in.tables[size_t(in.luminanceSlot)]);
        // A grey source has no chroma table to compare against, so the estimated quality is
        // checked instead.
        EXPECT_EQ(out.estimatedQuality, in.estimatedQuality);
    }
}

// With no flags set, the recipe is plain baseline YCbCr. The case names below pair no chroma flag
// with 4:2:0, fullChroma with 4:4:4 and halfChroma with 4:2:2.
JpegRecipe Recipe(int quality, bool fullChroma = false, bool halfChroma = false, bool progressive = false,
                  JpegRecipe::Model model = JpegRecipe::Model::YCbCr) {
    JpegRecipe recipe;
    recipe.quality = quality;
    recipe.fullChroma = fullChroma;
    recipe.halfChroma = halfChroma;
    recipe.progressive = progressive;
    recipe.model = model;
    return recipe;
}

// The lambda turns each case's name into the test-name suffix, for example
// Sources/SourceQualityTest.KeepsTablesSamplingAndProgression/q60_grey.
INSTANTIATE_TEST_SUITE_P(Sources, SourceQualityTest,
                         ::testing::Values(SourceCase{"q75_420", Recipe(75)},
                                           SourceCase{"q97_444", Recipe(97, true)},
                                           SourceCase{"q85_422_progressive", Recipe(85, false, true, true)},
                                           SourceCase{"q60_grey", Recipe(60, false, false, false, JpegRecipe::Model::Grey)}),
                         [](const auto& test) { return std::string(test.param.name); });

// The source is quality 97, 4:4:4 and progressive. The 50 in the write options must replace all
// three with baseline, 2x2 luminance sampling (4:2:0) and quality 50.
TEST(SourceQuality, AFixedQualityOverridesTheSource) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.jpg"));
    WriteBytes(source, EncodeWithLibjpeg(Noise(32, 32), Recipe(97, true, false, true)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString target = dir.filePath(QStringLiteral("out/source.jpg"));
    ASSERT_EQ(WriteImageNoOverwrite(Noise(32, 32), target, source, {MetadataChoice::All, NameConflict::Skip, 50, {}}).outcome, WriteOutcome::Written);
    const detail::JpegSourceEncoding out = EncodingOf(target);
    EXPECT_FALSE(out.progressive);
    EXPECT_EQ(out.horizontalSampling[0], 2);
    EXPECT_EQ(out.verticalSampling[0], 2);
    EXPECT_EQ(out.estimatedQuality, 50);
}

// A PNG source has no quantisation tables to copy, so the output falls back to kJpegQuality.
TEST(SourceQuality, ANonJpegSourceGivesQuality92) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.png"));
    ASSERT_TRUE(Noise(32, 32).save(source));
    const QString target = dir.filePath(QStringLiteral("source.jpg"));
    ASSERT_EQ(WriteImageNoOverwrite(Noise(32, 32), target, source).outcome, WriteOutcome::Written);
    EXPECT_EQ(EncodingOf(target).estimatedQuality, kJpegQuality);
}

}  // namespace
}  // namespace bildsiegel::imaging
