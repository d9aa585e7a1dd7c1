/*
 * Checks that the offered file extensions and the name helpers agree with what can really be
 * decoded and encoded. Each extension from SupportedExtensions goes through FormatForFileName to a
 * format name. HEIF names must be both readable and writable through libheif, and every other name
 * must appear in both Qt's reader and writer lists.
 */
#include "imaging/HeifCodec.h"
#include "imaging/ImageFormats.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QImageWriter>

namespace bildsiegel::imaging {
namespace {

TEST(FormatsTest, OffersOnlyWhatCanBeReadAndWritten) {
    const QStringList offered = SupportedExtensions();
    EXPECT_TRUE(offered.contains("jpg"));
    EXPECT_TRUE(offered.contains("png"));
    EXPECT_FALSE(offered.contains("gif"));
    for (const QString& extension : offered) {
        const QByteArray format = FormatForFileName("x." + extension);
        // HEIF formats are not in Qt's plugin lists, so they are checked against libheif and skip
        // the Qt checks.
        if (detail::IsHeifFormat(format)) {  // through libheif, not Qt
            EXPECT_TRUE(detail::HeifCanRead(format) && detail::HeifCanWrite(format)) << extension.toStdString();
            continue;
        }
        EXPECT_TRUE(QImageReader::supportedImageFormats().contains(format)) << extension.toStdString();
        EXPECT_TRUE(QImageWriter::supportedImageFormats().contains(format)) << extension.toStdString();
    }
}

TEST(FormatsTest, NamesAndFilter) {
    EXPECT_TRUE(IsSupportedImageName("IMG_1.JPG"));
    EXPECT_TRUE(IsSupportedImageName("/a/b.Jpeg"));
    EXPECT_FALSE(IsSupportedImageName("anim.gif"));
    EXPECT_FALSE(IsSupportedImageName("README"));
    // Only the last suffix counts, so ".jpg" inside a longer name does not make it an image.
    EXPECT_FALSE(IsSupportedImageName("archive.jpg.zip"));
    EXPECT_EQ(FormatForFileName("a.JPG"), "jpeg");
    EXPECT_EQ(FormatForFileName("a.TIF"), "tiff");
    EXPECT_TRUE(OpenImageDialogFilter().startsWith("Bilddateien (*.jpg *.jpeg *.png"));
}

}  // namespace
}  // namespace bildsiegel::imaging
