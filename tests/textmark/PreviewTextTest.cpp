// A text mark in the preview: the batch run's pixels for the photograph in view, and a
// template error reported as the reason for no preview.

#include "batch/ProcessPhoto.h"
#include "imaging/ImageReader.h"
#include "preview/PreviewRenderer.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace bildsiegel;

namespace {

// Deterministic pixels: red repeats every 256 columns and green rises by 2 per row.
QImage Photo() {
    QImage image(300, 180, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, (2 * y) % 256, 120));
    return image;
}

// A one-photo preview request with one text mark at top left, a 4 percent outline and a shadow,
// with reload set.
PreviewRequest TextRequest(const QString& photo, const QString& text) {
    PreviewRequest request;
    request.marks.resize(1);
    request.marks[0].text = textmark::TextMark{text, {}};
    request.marks[0].text->style.outlinePercent = 4;
    request.marks[0].settings.shadow = true;
    request.marks[0].settings.anchor = WatermarkAnchor::TopLeft;
    request.photoCount = 1;
    request.reload = true;
    request.photoPath = photo;
    return request;
}

}  // namespace

TEST(PreviewTextMark, ShowsTheBatchRunsPixels) {
    QTemporaryDir dir, out;
    const QString photo = dir.filePath(QStringLiteral("Abend am Fluss.png"));
    ASSERT_TRUE(Photo().save(photo));
    // The file name contains spaces, and it must come back through {Dateiname}.
    const PreviewRequest request = TextRequest(photo, QStringLiteral("{Dateiname}\n© {Jahr}"));

    PreviewRenderer renderer;
    QSignalSpy ready(&renderer, &PreviewRenderer::previewReady);
    renderer.requestPreview(request);
    ASSERT_TRUE(ready.wait(20000));
    // The first signal argument carries an ImagePyramid, whose image is compared at full size.
    const QImage preview = ready.takeFirst().at(0).value<ImagePyramid>().image.convertToFormat(QImage::Format_RGB32);

    const textmark::ParsedTemplate parsed = textmark::ParseTemplate(request.marks[0].text->templateText);
    textmark::TextMarkCache cache(request.marks[0].text->style);
    // Runs the batch path for one photo with the same template, style and settings, as the
    // reference for the preview.
    const PhotoOutcome outcome = ProcessPhoto(photo, out.path(), PhotoMark(cache, parsed), request.marks[0].settings);
    ASSERT_EQ(outcome.status, FileStatus::Written);
    const QImage written = imaging::ReadImage(QDir(out.path()).filePath(QStringLiteral("Abend am Fluss.png"))).image;
    EXPECT_EQ(preview, written.convertToFormat(QImage::Format_RGB32));
    // The mark must change the photo, so that the equality above is not trivially true.
    EXPECT_NE(preview, Photo());
}

TEST(PreviewTextMark, ATemplateErrorIsTheReasonForNoPreview) {
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(Photo().save(photo));
    PreviewRenderer renderer;
    QSignalSpy failed(&renderer, &PreviewRenderer::renderFailed);
    renderer.requestPreview(TextRequest(photo, QStringLiteral("{Jahr} {Ort}")));
    ASSERT_TRUE(failed.wait(20000));
    // {Jahr} is a known field and {Ort} is not. The reason given must name the unknown one in the
    // quotes used here.
    EXPECT_TRUE(failed.takeFirst().at(0).toString().contains(QStringLiteral("„{Ort}“")));
}
