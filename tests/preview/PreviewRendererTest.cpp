// The preview renderer: newest request wins without losing a reload, one rendering at a
// time, the batch run's pixels, silent failures that do not block the next request.

#include "Fixtures.h"
#include "batch/PhotoMark.h"
#include "batch/ProcessPhoto.h"
#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/WatermarkFile.h"
#include "preview/PreviewRenderer.h"
#include "preview/ProcessButtonCaption.h"
#include "PreviewTestImages.h"
#include "watermark/ComposeWatermark.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bildsiegel;
using namespace bildsiegel::test;

// Registers WatermarkAnchor with Qt's meta-type system so it can serve as a QTest data column and
// be read back with QFETCH in previewEqualsBatchOutput.
Q_DECLARE_METATYPE(bildsiegel::WatermarkAnchor)

namespace {

// What the batch run makes of the photograph: its own reading and the engine call.
QImage BatchCompose(const QString& photoPath, const QString& watermarkPath, const WatermarkSettings& settings,
                    const QString& outputFolder) {
    // Builds the expected image the way a batch run would. Any failure (the mark does not load, or
    // the photo is not written) returns a null QImage, so the caller's comparison with a real
    // preview fails instead of passing by accident.
    Image mark;
    if (!imaging::LoadWatermark(watermarkPath, mark))
        return {};
    // The cache takes ownership of the loaded mark, so `mark` must not be used after this line.
    WatermarkCache cache(std::move(mark));
    // ProcessPhoto writes into outputFolder under the photo's own file name; for example photo1_
    // becomes "<outputFolder>/eins.png", and that is the path read back below.
    const PhotoOutcome outcome = ProcessPhoto(photoPath, outputFolder, cache, settings);
    if (outcome.status != FileStatus::Written)
        return {};
    // The written file itself (PNG: lossless), not only the image in memory.
    return imaging::ReadImage(QDir(outputFolder).filePath(QFileInfo(photoPath).fileName()))
        .image.convertToFormat(QImage::Format_RGB32);
}

// Brings any image into one pixel format, because QImage equality also compares formats; both
// sides of every comparison go through RGB32 so only the pixels decide.
QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// The batch run's output of several marks, in their order.
QImage BatchComposeMarks(const QString& photoPath, const std::vector<MarkChoice>& marks, const QString& outputFolder) {
    // Multi-mark counterpart of BatchCompose, reading each MarkChoice's text, file, dark file and
    // settings the way a run would.
    std::vector<LoadedMark> loaded;
    std::vector<MarkToLay> laid;
    // Each mark's dark variant is loaded right after the mark itself, using that mark's own
    // settings, so adapting marks get the variant the run lays.
    for (const MarkChoice& mark : marks) {
        loaded.push_back(LoadMark(mark.text, mark.file));
        LoadDarkVariant(loaded.back(), mark.settings, mark.darkFile);
    }
    // The marks to lay are built only after `loaded` has stopped growing, because a push_back can
    // move its elements; pairing by index keeps the order of `marks`, which is the order they are
    // laid.
    for (size_t i = 0; i < marks.size(); ++i)
        laid.push_back({loaded[i].photoMark(), marks[i].settings});
    // A status other than Written gives a null image, which the callers check with
    // QVERIFY(!expected.isNull()).
    if (ProcessPhoto(photoPath, outputFolder, laid).status != FileStatus::Written)
        return {};
    return imaging::ReadImage(QDir(outputFolder).filePath(QFileInfo(photoPath).fileName()))
        .image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Drives a PreviewRenderer through its signals and compares its results with images written by the
// batch path.
class PreviewRendererTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Paths of the images written once in initTestCase into dir_. They are shared by every test
    // function and stay valid for the test object's lifetime.
    QString photo1_, photo2_, photoAlpha_, mark_;
    // A fresh renderer for each test function, made in init and destroyed in cleanup, so no queued
    // request, cached mark or read photograph carries over between tests.
    std::unique_ptr<PreviewRenderer> renderer_;

    // Builds a one-mark request with mark_ as the file. When reload is true the photo is read
    // again; tests pass an empty path when it is false. `count` is what the caption reports, e.g.
    // count 2 gives "2 Dateien mit Bildsiegel versehen".
    PreviewRequest Request(bool reload, const QString& photo, int count, int visibility = 150) {
        PreviewRequest r;
        r.marks.resize(1);
        r.marks[0].settings.visibility = visibility;
        r.marks[0].file = mark_;
        r.photoCount = count;
        r.reload = reload;
        r.photoPath = photo;
        return r;
    }

    // The spy is created before isBusy is checked, so an idle signal that comes after the check is
    // still caught. wait() runs the event loop for up to 20 s.
    void WaitIdle() {
        QSignalSpy idle(renderer_.get(), &PreviewRenderer::idle);
        if (renderer_->isBusy())
            QVERIFY(idle.wait(20000));
        // Checked again after idle so the test does not go on while a waiting request is being
        // rendered.
        QVERIFY(!renderer_->isBusy());
    }

private slots:
    // Runs once for the whole class; Save returns an empty path on failure, which the last check
    // catches.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QDir d(dir_.path());
        // Photo sizes matter later: photo2_ is 80×120, the size checked in
        // anotherPhotoWhileRunning.
        photo1_ = Save(d, "eins.png", MakePhoto(97, 61, 1));
        photo2_ = Save(d, "zwei.png", MakePhoto(80, 120, 2));
        // The fourth argument asks for a photo with transparency, used by the "transparent photo"
        // rows.
        photoAlpha_ = Save(d, "transparent.png", MakePhoto(70, 50, 3, true));
        mark_ = Save(d, "mark.png", MakeWatermark(40, 20));
        QVERIFY(!photo1_.isEmpty() && !photo2_.isEmpty() && !photoAlpha_.isEmpty() && !mark_.isEmpty());
    }

    // The renderer is created per test so each spy sees only that test's signals.
    void init() { renderer_ = std::make_unique<PreviewRenderer>(); }
    void cleanup() { renderer_.reset(); }

    // Several quick changes while a rendering runs: the running one finishes, then only
    // the newest is rendered; renderings never overlap.
    void quickChangesEndWithTheNewest() {
        QSignalSpy started(renderer_.get(), &PreviewRenderer::renderingStarted);
        QSignalSpy finished(renderer_.get(), &PreviewRenderer::renderingFinished);
        QSignalSpy previews(renderer_.get(), &PreviewRenderer::previewReady);
        // The +1/−1 sequence shows there was no overlap, because two starts in a row would read 1,
        // 1.
        QList<int> order;  // +1 started, -1 finished
        connect(renderer_.get(), &PreviewRenderer::renderingStarted, this, [&] { order << 1; });
        connect(renderer_.get(), &PreviewRenderer::renderingFinished, this, [&] { order << -1; });

        const quint64 first = renderer_->requestPreview(Request(true, photo1_, 1));
        // These two plain changes wait and are each replaced by the next, so visibility 30 and 90
        // are never rendered.
        renderer_->requestPreview(Request(false, {}, 1, 30));
        renderer_->requestPreview(Request(false, {}, 1, 90));
        const quint64 newest = renderer_->requestPreview(Request(false, {}, 1, 240));
        QVERIFY(renderer_->isBusy());
        WaitIdle();

        // Exactly two renderings: the first request, then the newest (visibility 240).
        QCOMPARE(started.size(), 2);
        QCOMPARE(started.at(0).at(0).value<quint64>(), first);
        QCOMPARE(started.at(1).at(0).value<quint64>(), newest);
        QCOMPARE(order, (QList<int>{1, -1, 1, -1}));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(previews.size(), 2);
        // previewReady carries the image pyramid as argument 0 and the request id as argument 1.
        QCOMPARE(previews.last().at(1).value<quint64>(), newest);

        // Only visibility and the mark file differ from default settings in Request, so default
        // WatermarkSettings plus visibility 240 describe the newest request.
        WatermarkSettings settings;
        settings.visibility = 240;
        QVERIFY(QDir().mkpath(dir_.filePath("out-newest")));
        const QImage expected = BatchCompose(photo1_, mark_, settings, dir_.filePath("out-newest"));
        QCOMPARE(Rgb(previews.last().at(0).value<ImagePyramid>().image), expected);
    }

    // A reload that waited and was replaced by a plain change still happens, and a newer
    // reload's photograph and count replace the older one's.
    void replacedReloadIsNotLost_data() {
        // False: the waiting reload is replaced by a plain change and must still be carried out.
        // True: a newer reload replaces it completely.
        QTest::addColumn<bool>("secondReloads");
        QTest::newRow("reload replaced by a plain change") << false;
        QTest::newRow("reload replaced by a newer reload") << true;
    }
    void replacedReloadIsNotLost() {
        QFETCH(bool, secondReloads);
        QSignalSpy originals(renderer_.get(), &PreviewRenderer::originalReady);
        QSignalSpy captions(renderer_.get(), &PreviewRenderer::captionReady);
        QSignalSpy started(renderer_.get(), &PreviewRenderer::renderingStarted);

        // The first request runs, so the second and third queue up; only the last queued one is
        // rendered, merged with any reload it replaced.
        renderer_->requestPreview(Request(true, photo1_, 1));  // runs
        renderer_->requestPreview(Request(true, photo2_, 2));  // waits
        if (secondReloads)
            renderer_->requestPreview(Request(true, photo1_, 3));
        else
            renderer_->requestPreview(Request(false, {}, 2, 200));
        WaitIdle();

        // Two renderings and two originals show the replaced reload was kept, not rendered
        // separately.
        QCOMPARE(started.size(), 2);
        QCOMPARE(originals.size(), 2);
        // Worked case: with a plain change the photograph stays photo2_ and the caption stays 2;
        // with a newer reload it becomes photo1_ with caption 3.
        const QString expectedPhoto = secondReloads ? photo1_ : photo2_;
        QCOMPARE(Rgb(originals.last().at(0).value<ImagePyramid>().image),
                 Rgb(imaging::ReadImage(expectedPhoto).image));
        QCOMPARE(captions.last().at(0).toString(), ProcessButtonCaption(secondReloads ? 3 : 2));
    }

    // Back to the selection and forward to another photograph while the first
    // rendering still runs: the view ends with the new photograph and count.
    void anotherPhotoWhileRunning() {
        // Two reloads back to back: the second waits and becomes the final state.
        QSignalSpy originals(renderer_.get(), &PreviewRenderer::originalReady);
        QSignalSpy captions(renderer_.get(), &PreviewRenderer::captionReady);
        QSignalSpy previews(renderer_.get(), &PreviewRenderer::previewReady);
        renderer_->requestPreview(Request(true, photo1_, 1));
        renderer_->requestPreview(Request(true, photo2_, 2));
        WaitIdle();
        QCOMPARE(captions.size(), 2);
        // This literal matches ProcessButtonCaption(2) as listed in caption_data.
        QCOMPARE(captions.last().at(0).toString(), QStringLiteral("2 Dateien mit Bildsiegel versehen"));
        // 80×120 identifies photo2_, so both the original and the preview come from the second
        // request.
        QCOMPARE(originals.last().at(0).value<ImagePyramid>().image.size(), QSize(80, 120));
        QCOMPARE(previews.last().at(0).value<ImagePyramid>().image.size(), QSize(80, 120));
        // The caption follows the photograph it counts for.
        QCOMPARE(captions.last().at(1).value<quint64>(), originals.last().at(1).value<quint64>());
    }

    // The preview is the batch run's output, pixel for pixel, whatever the settings and
    // also for a photograph with transparency; a visibility change reuses the photo.
    void previewEqualsBatchOutput_data() {
        // Each row sets all mark settings; the photo is read once and then only visibility
        // changes.
        QTest::addColumn<bool>("transparentPhoto");
        QTest::addColumn<int>("visibility");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<WatermarkAnchor>("anchor");
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<int>("marginPerMille");
        QTest::addColumn<int>("sizePercent");
        QTest::addColumn<bool>("shorterSide");
        QTest::addColumn<bool>("tile");
        using A = WatermarkAnchor;
        // The first row uses what the comments call the start values: fitted, centred, visibility
        // 150, no margin, full size.
        QTest::newRow("start values") << false << 150 << true << A::Center << false << 0 << 100 << false << false;
        QTest::newRow("unfitted bottom right with shadow") << false << 255 << false << A::BottomRight << true << 0 << 100 << false << false;
        QTest::newRow("unfitted top left") << false << 77 << false << A::TopLeft << false << 0 << 100 << false << false;
        // Visibility 0 with a shadow: what remains of the shadow must still match the run.
        QTest::newRow("invisible with shadow") << false << 0 << true << A::MiddleLeft << true << 0 << 100 << false << false;
        QTest::newRow("transparent photo") << true << 200 << true << A::TopCenter << true << 0 << 100 << false << false;
        // Margin 45 per mille and 30 % of the shorter side, tiled.
        QTest::newRow("margin, size and tiling") << false << 200 << true << A::BottomRight << false << 45 << 30 << true << true;
        QTest::newRow("tiled with shadow and margin") << false << 180 << false << A::TopLeft << true << 100 << 100 << false << true;
        // Margin 250 per mille at 60 % on the transparent photo, with full visibility and shadow.
        QTest::newRow("inset and sized") << true << 255 << true << A::MiddleRight << true << 250 << 60 << false << false;
    }
    void previewEqualsBatchOutput() {
        QFETCH(bool, transparentPhoto);
        QFETCH(int, visibility);
        QFETCH(bool, fit);
        QFETCH(WatermarkAnchor, anchor);
        QFETCH(bool, shadow);
        QFETCH(int, marginPerMille);
        QFETCH(int, sizePercent);
        QFETCH(bool, shorterSide);
        QFETCH(bool, tile);
        // The transparent photo is used only where the row asks for it.
        const QString photo = transparentPhoto ? photoAlpha_ : photo1_;
        // The first rendering reloads the photo at visibility 10; the second changes only
        // visibility, so the final preview uses the photograph already read.
        PreviewRequest request = Request(true, photo, 1, 10);
        request.marks[0].settings.fitToPhoto = fit;
        request.marks[0].settings.anchor = anchor;
        request.marks[0].settings.shadow = shadow;
        request.marks[0].settings.marginPerMille = marginPerMille;
        request.marks[0].settings.sizePercent = sizePercent;
        request.marks[0].settings.sizeReference = shorterSide ? SizeReference::ShorterSide : SizeReference::Photo;
        request.marks[0].settings.tile = tile;

        QSignalSpy previews(renderer_.get(), &PreviewRenderer::previewReady);
        renderer_->requestPreview(request);
        WaitIdle();
        request.reload = false;  // then the visibility bar moves
        request.marks[0].settings.visibility = visibility;
        renderer_->requestPreview(request);
        WaitIdle();
        // Two previews: the reload and the visibility change.
        QCOMPARE(previews.size(), 2);

        // Each data row writes into its own folder, named after its tag, so rows never read each
        // other's output file.
        const QString out = dir_.filePath(QStringLiteral("out-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(out));
        // Uses the settings of the second request, the one shown last.
        const QImage expected = BatchCompose(photo, mark_, request.marks[0].settings, out);
        QVERIFY(!expected.isNull());
        const QImage shown = previews.last().at(0).value<ImagePyramid>().image;
        // Sizes are compared first, so a size mismatch is reported as such before the pixel
        // comparison.
        QCOMPARE(shown.size(), expected.size());
        QCOMPARE(Rgb(shown), expected);
    }

    // A photograph with a table-based profile, which Qt cannot read: the preview gives the
    // mark the colour Little CMS makes of it there, as the batch run does.
    void previewOfATableProfilePhotoEqualsBatchOutput() {
        // A plain grey photo, so the mark's colour is the only thing that shows the profile
        // conversion.
        QImage grey(64, 48, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        const QString photo = dir_.filePath(QStringLiteral("table.tif"));
        const QByteArray profile = imaging::testing::LutRgbProfile();
        // The photo is encoded as TIFF, then its metadata is edited to embed the table-based ICC
        // profile before the bytes are written to table.tif.
        imaging::testing::WriteBytes(photo, imaging::testing::EditMetadata(imaging::testing::Encode(grey, "tif"),
                                                                           [&](Exiv2::Image& image) {
            // Exiv2's DataBuf takes a byte pointer and a long length, hence the casts.
            Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte*>(profile.constData()), long(profile.size()));
            image.setIccProfile(icc, true);
        }));
        // A pure red 16×16 mark at visibility 255, not fitted to the photo.
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(qRgb(255, 0, 0));
        PreviewRequest request = Request(true, photo, 1, 255);
        request.marks[0].file = Save(QDir(dir_.path()), QStringLiteral("red.png"), red);
        request.marks[0].settings.fitToPhoto = false;
        QSignalSpy previews(renderer_.get(), &PreviewRenderer::previewReady);
        renderer_->requestPreview(request);
        WaitIdle();
        // One rendering: the photo and mark were read without error.
        QCOMPARE(previews.size(), 1);

        const QString out = dir_.filePath(QStringLiteral("out-table"));
        QVERIFY(QDir().mkpath(out));
        // The batch path reads the same profile, so its output is the reference.
        const QImage expected = BatchCompose(photo, request.marks[0].file, request.marks[0].settings, out);
        QVERIFY(!expected.isNull());
        const QImage shown = Rgb(previews.last().at(0).value<ImagePyramid>().image);
        QCOMPARE(shown, expected);
        // (32, 24) is the centre of the 64×48 photo. Pure 255,0,0 there would mean no conversion;
        // red under 240 and green over 5 show the mark passed through the profile. The pixel is
        // printed in hex on failure.
        const QRgb mark = shown.pixel(32, 24);
        QVERIFY2(qRed(mark) < 240 && qGreen(mark) > 5, qPrintable(QString::number(mark, 16)));  // converted
    }

    // An SVG mark in the preview is the batch run's; one that reaches outside itself is
    // refused with its reason and leaves the next request to be served.
    void svgMarkPreviewEqualsBatchOutput() {
        // Writes a 30×12 SVG with the given content in the temporary dir and returns its path.
        const auto write = [&](const QString& name, const QByteArray& inside) {
            const QString path = dir_.filePath(name);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("<svg xmlns='http://www.w3.org/2000/svg' width='30' height='12'>" + inside + "</svg>");
            return path;
        };
        PreviewRequest request = Request(true, photo1_, 1, 200);
        // A filled ellipse drawn entirely within the SVG, laid bottom right at 60 % with a shadow.
        request.marks[0].file = write(QStringLiteral("logo.svg"), "<ellipse cx='15' cy='6' rx='14.5' ry='5' fill='#3070c0'/>");
        request.marks[0].settings.shadow = true;
        request.marks[0].settings.anchor = WatermarkAnchor::BottomRight;
        request.marks[0].settings.sizePercent = 60;
        QSignalSpy previews(renderer_.get(), &PreviewRenderer::previewReady);
        QSignalSpy failures(renderer_.get(), &PreviewRenderer::renderFailed);
        renderer_->requestPreview(request);
        WaitIdle();
        QCOMPARE(previews.size(), 1);

        const QString out = dir_.filePath(QStringLiteral("out-svg"));
        QVERIFY(QDir().mkpath(out));
        // The mark is loaded without text, as the run would load this file; `svg` confirms it was
        // taken as an SVG.
        const LoadedMark mark = LoadMark(std::nullopt, request.marks[0].file);
        QVERIFY(mark.svg);
        // Single-mark ProcessPhoto form; the output is named after photo1_, hence "eins.png"
        // below.
        QCOMPARE(ProcessPhoto(photo1_, out, mark.photoMark(), request.marks[0].settings).status, FileStatus::Written);
        const QImage expected = Rgb(imaging::ReadImage(QDir(out).filePath(QStringLiteral("eins.png"))).image);
        QCOMPARE(Rgb(previews.last().at(0).value<ImagePyramid>().image), expected);

        // An SVG whose image element points to another file. request.reload is still true, so this
        // is a full request that must end in renderFailed.
        request.marks[0].file = write(QStringLiteral("outside.svg"), "<image width='30' height='12' href='eins.png'/>");
        renderer_->requestPreview(request);
        WaitIdle();
        QCOMPARE(failures.size(), 1);
        // The failure text must name the file the SVG refers to; it is printed if the check fails.
        QVERIFY2(failures.last().at(0).toString().contains(QStringLiteral("verweist auf „eins.png“")),
                 qPrintable(failures.last().at(0).toString()));
    }

    // A run of changes without reload, as when the user tries anchors, fit, shadow,
    // margin, size and tiling: each preview is the batch run's output (the canvases
    // reused between renderings keep nothing of an earlier watermark, tiled or not).
    void runOfChangesEqualsBatchOutput() {
        // Connected with `this` as context; each emitted image is copied at once.
        QList<QImage> shown;  // deep copies: holding the results would stop the reuse
        connect(renderer_.get(), &PreviewRenderer::previewReady, this,
                [&](const ImagePyramid& p) { shown << p.image.copy(); });
        PreviewRequest request = Request(true, photo2_, 1);
        QList<WatermarkSettings> steps;
        // Nine steps vary every setting. For example, i = 4 gives anchor 4, not fitted, no shadow,
        // visibility 140, margin 120, size 64 % of the photo, not tiled; i = 8 is tiled with
        // margin 240 at 28 %.
        for (int i = 0; i < 9; ++i) {
            WatermarkSettings s;
            s.anchor = WatermarkAnchor(i);
            s.fitToPhoto = i % 3 == 0;
            s.shadow = i % 2 == 1;
            s.visibility = 60 + 20 * i;
            // The first two steps have no margin; later steps grow by 30 per mille.
            s.marginPerMille = i < 2 ? 0 : 30 * i;
            s.sizePercent = 100 - 9 * i;
            s.sizeReference = i % 4 == 3 ? SizeReference::ShorterSide : SizeReference::Photo;
            s.tile = i % 3 == 2;
            steps << s;
        }
        // The first request reloads photo2_, and every later one is a plain change. Waiting after
        // each step makes each change its own rendering instead of being replaced by the next.
        for (const WatermarkSettings& s : steps) {
            request.marks[0].settings = s;
            renderer_->requestPreview(request);
            request.reload = false;
            WaitIdle();
        }
        // One preview per step proves no step was merged away.
        QCOMPARE(shown.size(), steps.size());
        const QString out = dir_.filePath("out-run");
        for (int i = 0; i < steps.size(); ++i) {
            // Folders out-run0 … out-run8 keep each step's batch output apart.
            const QString folder = out + QString::number(i);
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(Rgb(shown.at(i)), BatchCompose(photo2_, mark_, steps.at(i), folder));
        }
    }

    // Two marks moved about, as the user does: each preview is the run's output of both,
    // with nothing left where a mark lay before.
    void severalMarksShowTheRunsPixels() {
        // Copies again, so the renderer's reused canvases are not held.
        QList<QImage> shown;
        connect(renderer_.get(), &PreviewRenderer::previewReady, this,
                [&](const ImagePyramid& p) { shown << p.image.copy(); });
        PreviewRequest request = Request(true, photo2_, 1);
        // The second MarkChoice starts with default settings; its file is a separate 30×30 mark.
        request.marks.resize(2);
        request.marks[1].file = Save(QDir(dir_.path()), QStringLiteral("zweites.png"), MakeWatermark(30, 30));
        const std::pair<WatermarkAnchor, WatermarkAnchor> steps[] = {
            {WatermarkAnchor::TopLeft, WatermarkAnchor::BottomRight},
            {WatermarkAnchor::BottomLeft, WatermarkAnchor::TopRight},
            {WatermarkAnchor::Center, WatermarkAnchor::Center},
        };
        // Three pairs of anchors; the third puts both marks in the centre, so the order in which
        // they are laid matters.
        for (const auto& [first, second] : steps) {
            request.marks[0].settings.anchor = first;
            request.marks[0].settings.sizePercent = 40;
            request.marks[1].settings.anchor = second;
            request.marks[1].settings.sizePercent = 50;
            renderer_->requestPreview(request);
            request.reload = false;
            WaitIdle();
        }
        // One preview per step.
        QCOMPARE(shown.size(), int(std::size(steps)));
        for (int i = 0; i < int(std::size(steps)); ++i) {
            const QString folder = dir_.filePath(QStringLiteral("out-marks%1").arg(i));
            QVERIFY(QDir().mkpath(folder));
            // Rebuilds each step's request; the sizes 40 and 50 are still set from the loop above.
            request.marks[0].settings.anchor = steps[i].first;
            request.marks[1].settings.anchor = steps[i].second;
            // BatchComposeMarks loads each dark variant, as the renderer must.
            const QImage expected = BatchComposeMarks(photo2_, request.marks, folder);
            QVERIFY(!expected.isNull());
            QCOMPARE(Rgb(shown.at(i)), expected);
        }
    }

    // An adapting mark on its plate shows the variant the run lays; moved away, the plate
    // leaves nothing behind.
    void anAdaptingMarkShowsTheRunsVariant() {
        QList<QImage> shown;
        connect(renderer_.get(), &PreviewRenderer::previewReady, this,
                [&](const ImagePyramid& p) { shown << p.image.copy(); });
        PreviewRequest request = Request(true, photo2_, 1);
        // Light/dark adaptation on a plate; the expected image comes from the run, which loads the
        // dark variant via LoadDarkVariant.
        request.marks[0].settings.adapt = MarkAdaptation::LightDark;
        request.marks[0].settings.plate = true;
        request.marks[0].settings.sizePercent = 40;
        // Moving from top left to bottom right checks that the earlier plate leaves nothing
        // behind.
        const WatermarkAnchor steps[] = {WatermarkAnchor::TopLeft, WatermarkAnchor::BottomRight};
        for (const WatermarkAnchor anchor : steps) {
            request.marks[0].settings.anchor = anchor;
            renderer_->requestPreview(request);
            request.reload = false;
            WaitIdle();
        }
        QCOMPARE(shown.size(), int(std::size(steps)));
        for (int i = 0; i < int(std::size(steps)); ++i) {
            const QString folder = dir_.filePath(QStringLiteral("out-adapt%1").arg(i));
            QVERIFY(QDir().mkpath(folder));
            request.marks[0].settings.anchor = steps[i];
            const QImage expected = BatchComposeMarks(photo2_, request.marks, folder);
            QVERIFY(!expected.isNull());
            QCOMPARE(Rgb(shown.at(i)), expected);
        }
    }

    // A missing, unreadable or changed watermark and a missing photograph end the
    // rendering silently; the next request is served normally.
    void failuresAreSilentAndTheNextRequestIsServed() {
        // Spies on every output signal, so the checks can show both what was and what was not
        // emitted.
        QSignalSpy previews(renderer_.get(), &PreviewRenderer::previewReady);
        QSignalSpy failures(renderer_.get(), &PreviewRenderer::renderFailed);
        QSignalSpy progress(renderer_.get(), &PreviewRenderer::progressChanged);
        QSignalSpy originals(renderer_.get(), &PreviewRenderer::originalReady);
        QSignalSpy captions(renderer_.get(), &PreviewRenderer::captionReady);

        renderer_->requestPreview(Request(true, photo1_, 1));
        WaitIdle();
        QCOMPARE(previews.size(), 1);
        // A successful rendering ends with progress at 100.
        QCOMPARE(progress.last().at(0).toInt(), 100);

        // A plain change whose mark file was never written; the photo from the first request is
        // kept.
        PreviewRequest missing = Request(false, {}, 1);
        missing.marks[0].file = dir_.filePath("Bildsiegel7.png");
        renderer_->requestPreview(missing);
        WaitIdle();
        // A file that exists but holds text, not an image.
        QFile junk(dir_.filePath("kein-bild.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("no image at all");
        junk.close();
        PreviewRequest unreadable = Request(false, {}, 1);
        unreadable.marks[0].file = junk.fileName();
        renderer_->requestPreview(unreadable);
        WaitIdle();
        // Both bad marks report a failure and produce no preview.
        QCOMPARE(failures.size(), 2);
        QCOMPARE(previews.size(), 1);
        // The thin progress bar keeps its last value: nothing resets it.
        for (const auto& p : progress)
            QVERIFY(p.at(0).toInt() > 0);

        // Back to mark_ with the photo still held: the renderer serves it normally.
        renderer_->requestPreview(Request(false, {}, 1));
        WaitIdle();
        QCOMPARE(previews.size(), 2);

        // A deleted photograph: the original view empties, the caption stays.
        renderer_->requestPreview(Request(true, dir_.filePath("geloescht.png"), 5));
        WaitIdle();
        QCOMPARE(failures.size(), 3);
        QVERIFY(originals.last().at(0).value<ImagePyramid>().isNull());
        // No new caption: the only one so far is from the first request.
        QCOMPARE(captions.size(), 1);
        // ... and the preview of later changes stays empty until a photograph is read.
        renderer_->requestPreview(Request(false, {}, 5));
        WaitIdle();
        QCOMPARE(failures.size(), 4);
        QCOMPARE(previews.size(), 2);

        // A photograph that opens but cannot be decoded: no preview, but the caption
        // counts the photographs chosen now.
        QFile broken(dir_.filePath("kaputt.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, '\x5a'));
        broken.close();
        renderer_->requestPreview(Request(true, broken.fileName(), 3));
        WaitIdle();
        // Unlike the missing file, this one still emits a caption, with the new count of 3.
        QCOMPARE(failures.size(), 5);
        QVERIFY(originals.last().at(0).value<ImagePyramid>().isNull());
        QCOMPARE(captions.size(), 2);
        QCOMPARE(captions.last().at(0).toString(), ProcessButtonCaption(3));
    }

    // The prepared watermark is kept between renderings, but not past a change of its
    // file under the same name.
    void changedWatermarkFileIsReadAgain() {
        // Saved again below under the same name with other sizes and values, so only the file's
        // contents change.
        const QString path = Save(QDir(dir_.path()), "wechselnd.png", MakeWatermark(30, 30, 0));
        PreviewRequest request = Request(true, photo2_, 1);
        request.marks[0].file = path;
        QSignalSpy previews(renderer_.get(), &PreviewRenderer::previewReady);
        renderer_->requestPreview(request);
        WaitIdle();
        // Overwrites the file between the two renderings.
        QVERIFY(!Save(QDir(dir_.path()), "wechselnd.png", MakeWatermark(50, 20, 90)).isEmpty());
        request.reload = false;
        renderer_->requestPreview(request);
        WaitIdle();
        // The plain change still rendered.
        QCOMPARE(previews.size(), 2);
        const QString out = dir_.filePath("out-changed");
        QVERIFY(QDir().mkpath(out));
        // The batch reads the file as it is now, so equality shows the kept mark was read again
        // after the change.
        QCOMPARE(Rgb(previews.last().at(0).value<ImagePyramid>().image),
                 BatchCompose(photo2_, path, request.marks[0].settings, out));
    }

    // Closing the window while a rendering runs: the renderer waits for it and nothing
    // arrives afterwards.
    void destroyedWhileRunning() {
        // A 1500×1000 photo makes the first rendering last long enough to still be running at
        // reset.
        const QString big = Save(QDir(dir_.path()), "gross.png", MakePhoto(1500, 1000, 4));
        renderer_->requestPreview(Request(true, big, 1));
        // Queued behind the running rendering when the renderer is destroyed.
        renderer_->requestPreview(Request(false, {}, 1, 3));
        renderer_.reset();
        // Lets any queued deliveries run. The test passes only if destruction and this event
        // processing return without crashing; no spy is attached.
        QCoreApplication::processEvents();
        QVERIFY(true);
    }

    // Singular only for 1; zero takes the plural, like 2 and 12.
    void caption_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("caption");
        QTest::newRow("one, singular") << 1 << "1 Datei mit Bildsiegel versehen";
        QTest::newRow("two") << 2 << "2 Dateien mit Bildsiegel versehen";
        QTest::newRow("twelve") << 12 << "12 Dateien mit Bildsiegel versehen";
        QTest::newRow("none") << 0 << "0 Dateien mit Bildsiegel versehen";
    }
    void caption() {
        QFETCH(int, count);
        QFETCH(QString, caption);
        QCOMPARE(ProcessButtonCaption(count), caption);
    }
};

// Generates main with a QCoreApplication, no GUI. The .moc include is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(PreviewRendererTest)
#include "PreviewRendererTest.moc"
