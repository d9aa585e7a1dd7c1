// The JPEG path's measurement under the mark: the same figure as measuring the decoded,
// upright photograph, in every orientation, and nothing read for a mark off the photo.
#include "Fixtures.h"
#include "imaging/EngineView.h"
#include "imaging/JpegFootprint.h"
#include "watermark/MarkVariant.h"
#include "watermark/WatermarkCache.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace bildsiegel;
using namespace bildsiegel::imaging;
using namespace bildsiegel::imaging::testing;

namespace {

// Bright at the top left, dark elsewhere, with detail: a wrong frame measures far off.
QImage Scene(int width, int height) {
    // Noise gives every block detail; the bright rectangle covers the left half of the top third,
    // and the dark one the right half of the middle third, so a frame read turned or mirrored
    // measures other pixels, e.g. at 203 x 131 the rectangles are 101 x 43 at (0,0) and (101,43).
    QImage image = Noise(width, height);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 3, QColor(235, 240, 230));
    painter.fillRect(width / 2, height / 3, width / 2, height / 3, QColor(20, 25, 30));
    return image;
}

}  // namespace

class JpegFootprintTest : public ::testing::TestWithParam<int> {};

TEST_P(JpegFootprintTest, MeasuresAsTheUprightDecodeDoes) {
    const int orientation = GetParam();
    const QImage upright = Scene(203, 131);
    // The file holds the photo as it is stored for that orientation, so that honouring the Exif
    // tag turns it back into `upright`; the size check after decoding confirms the round trip.
    QByteArray jpeg = EncodeWithLibjpeg(StoredForOrientation(upright, orientation), JpegRecipe{});
    if (orientation != 1)
        jpeg = EditMetadata(jpeg, [orientation](Exiv2::Image& image) {
            Exiv2::ExifData exif;
            exif["Exif.Image.Orientation"] = uint16_t(orientation);
            image.setExifData(exif);
        });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    WriteBytes(path, jpeg);

    QImageReader reader(path);
    // With auto-transform Qt applies the Exif orientation, so the reference measurement runs on
    // the upright pixels the user sees.
    reader.setAutoTransform(true);
    QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(decoded.size(), upright.size());
    const ImageView photo = ViewOf(decoded);

    QImage markImage(40, 23, QImage::Format_ARGB32);
    markImage.fill(QColor(255, 255, 255, 180));
    WatermarkCache cache(Image::copyOf(ViewOf(markImage)));
    // Three anchors, each with and without tiling: six placements per orientation, reaching the
    // corner, an edge and the bottom.
    for (const WatermarkAnchor anchor : {WatermarkAnchor::TopLeft, WatermarkAnchor::MiddleRight, WatermarkAnchor::BottomCenter}) {
        for (const bool tile : {false, true}) {
            WatermarkSettings settings;
            settings.fitToPhoto = false;
            settings.anchor = anchor;
            settings.tile = tile;
            settings.marginPerMille = 40;
            // One placement, computed for the upright size, is handed to both measurements, so
            // only the way the pixels are read differs.
            const auto placed = cache.prepared(photo.size(), settings);
            const std::optional<LinearSums> measured = MeasureJpegUnderMark(path, *placed);
            ASSERT_TRUE(measured.has_value());
            const LinearSums expected = MeasureFootprint(photo, *placed);
            // The weight depends only on where the layer lies, so it must match exactly; the
            // luminance is held to 0.01.
            EXPECT_EQ(measured->weight, expected.weight) << int(anchor) << tile;
            // Qt decodes with fancy upsampling, this without: the chroma differs a little.
            EXPECT_NEAR(measured->luminance(), expected.luminance(), 0.01) << int(anchor) << tile;
        }
    }
}

// Range excludes its end: orientations 1 to 8.
INSTANTIATE_TEST_SUITE_P(Orientations, JpegFootprintTest, ::testing::Range(1, 9));

TEST(JpegFootprint, ReadsNothingForAMarkOffThePhotoAndRefusesWhatIsNoJpeg) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    WriteBytes(path, EncodeWithLibjpeg(Noise(64, 48), JpegRecipe{}));
    // The 10 x 10 layer at x = 100 lies wholly right of the 64-pixel-wide photo: the result is
    // present but empty, which tells "nothing under the mark" apart from a failure (no value).
    const PreparedWatermark off{SharedLayer(Image::allocate(10, 10, false)), {100, 10}, {}};
    const std::optional<LinearSums> none = MeasureJpegUnderMark(path, off);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    const QString png = dir.filePath(QStringLiteral("photo.png"));
    WriteBytes(png, Encode(Noise(64, 48), "PNG"));
    // This layer at (5,5) lies on the photo, so the missing values below come from the files, a
    // PNG and one that does not exist, not from the placement.
    const PreparedWatermark on{SharedLayer(Image::allocate(10, 10, false)), {5, 5}, {}};
    EXPECT_FALSE(MeasureJpegUnderMark(png, on).has_value());
    EXPECT_FALSE(MeasureJpegUnderMark(dir.filePath(QStringLiteral("missing.jpg")), on).has_value());
}
