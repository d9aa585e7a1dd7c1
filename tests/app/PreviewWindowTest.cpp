// The watermark page of the window: the settings, the watermark list and the page moves
// drive the preview, which ends at the newest settings and shows the batch run's pixels.
#include "../preview/PreviewTestImages.h"
#include "TestFixtures.h"
#include "selection/FolderTree.h"
#include "app/MainWindow.h"
#include "app/PhotoStepper.h"
#include "app/RememberedSettings.h"
#include "app/ProcessingPage.h"
#include "app/SelectionPage.h"
#include "app/ViewMessage.h"
#include "app/WatermarkPage.h"
#include "batch/ProcessPhoto.h"
#include "imaging/ImageReader.h"
#include "imaging/WatermarkFile.h"
#include "preview/PreviewRenderer.h"
#include "preview/ProcessButtonCaption.h"
#include "preview/WatermarkSource.h"
#include "preview/ZoomImageView.h"
#include "selection/ThumbnailGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>

#include <cmath>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace bildsiegel;

namespace {


QString photo(const char* name) { return QDir(test::PicturesFolder()).filePath(QString::fromLatin1(name)); }

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// What the batch run writes for the photograph: its own reading, the engine call and the
// written file (PNG, lossless).
QImage BatchOutput(const QString& photoPath, const QString& watermarkPath, const WatermarkSettings& settings) {
    QTemporaryDir out;
    Image mark;
    if (!imaging::LoadWatermark(watermarkPath, mark)) return {};
    WatermarkCache cache(std::move(mark));
    if (ProcessPhoto(photoPath, out.path(), cache, settings).status != FileStatus::Written) return {};
    return Rgb(imaging::ReadImage(QDir(out.path()).filePath(QFileInfo(photoPath).fileName())).image);
}

}  // namespace

class PreviewWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> shownForm() {
        auto form = std::make_unique<MainWindow>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("window not shown");
        return form;
    }
    // Chooses the photographs in these rows of the grid (the start folder, sorted by name).
    static void choose(MainWindow& f, std::initializer_list<int> rows) {
        auto* grid = f.selectionPage->thumbnailGrid;
        grid->Deselect();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select);
        QCOMPARE(grid->MultiSelectedImagesCount(), int(rows.size()));
    }
    static void forward(MainWindow& f, std::initializer_list<int> rows) {
        choose(f, rows);
        f.selectionPage->forwardButton->click();
        QCOMPARE(f.pageStack->currentIndex(), 1);
        QVERIFY(f.watermarkPage->previewRenderer());
        QVERIFY(f.watermarkPage->previewBusy());
    }
    static void waitIdle(MainWindow& f) {
        QSignalSpy idle(f.watermarkPage->previewRenderer(), &PreviewRenderer::idle);
        if (f.watermarkPage->previewBusy()) QVERIFY(idle.wait(30000));
        QVERIFY(!f.watermarkPage->previewBusy());
    }
    // The user picks entry `index` of the watermark list.
    static void pick(MainWindow& f, int index) {
        f.watermarkPage->watermarkList->setCurrentIndex(index);
        emit f.watermarkPage->watermarkList->activated(index);
    }
    static void setChecked(QCheckBox* box, bool on) {
        if (box->isChecked() != on) box->click();
    }

private slots:
    // A window writes every setting as it changes: each test starts from the defaults.
    void init() {
        OpenSettings()->clear();
        QFile::remove(LastSessionPath());
    }

    void initTestCase() {
        QVERIFY2(QFile::exists(DefaultWatermarkPath(QCoreApplication::applicationDirPath())),
                 "the example watermarks are built beside the test");
    }

    // Without touching the list the first example is used, as the list shows; the button
    // counts the chosen photographs once the first of them has been read.
    void firstVisit_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("one photograph") << 1;
        QTest::newRow("two photographs") << 2;
    }
    void firstVisit() {
        QFETCH(int, count);
        auto f = shownForm();
        QVERIFY(f->watermarkPage->watermarkFile().isEmpty());
        if (count == 1)
            forward(*f, {0});
        else
            forward(*f, {0, 1});
        // The count is shown at once, before the photograph has been read.
        QCOMPARE(f->watermarkPage->startButton->text(), ProcessButtonCaption(count));
        QVERIFY(f->watermarkPage->originalMessage->isVisible());
        QCOMPARE(f->watermarkPage->previewMessage->text(), QStringLiteral("Wird geladen …"));
        QCOMPARE(f->watermarkPage->watermarkFile(), DefaultWatermarkPath(QCoreApplication::applicationDirPath()));
        QVERIFY(f->watermarkPage->watermarkFile().endsWith("/Bildsiegel1.png"));
        waitIdle(*f);

        QCOMPARE(f->watermarkPage->watermarkList->currentText(), QStringLiteral("Beispiel 1"));
        QCOMPARE(f->watermarkPage->startButton->text(),
                 count == 1 ? QStringLiteral("1 Datei mit Bildsiegel versehen")
                            : QStringLiteral("2 Dateien mit Bildsiegel versehen"));
        QVERIFY(!f->watermarkPage->originalMessage->isVisible());
        QVERIFY(!f->watermarkPage->previewMessage->isVisible());
        QCOMPARE(Rgb(f->watermarkPage->originalView->image()), Rgb(QImage(photo("a.png"))));
        QCOMPARE(Rgb(f->watermarkPage->previewView->image()), BatchOutput(photo("a.png"), f->watermarkPage->watermarkFile(), WatermarkSettings{}));
        QVERIFY(Rgb(f->watermarkPage->previewView->image()) != Rgb(f->watermarkPage->originalView->image()));
        QCOMPARE(f->watermarkPage->previewProgressBar->value(), 100);
    }

    // Settings changed in quick succession, each while the rendering before it runs: the
    // preview ends at the last of them and shows exactly what the batch run writes.
    void quickChangesEndWithTheBatchRunsPixels_data() {
        QTest::addColumn<int>("example");
        QTest::addColumn<int>("anchor");  // 0..8, top left to bottom right
        QTest::addColumn<int>("visibility");
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<double>("margin");  // percent, as the spin box shows it
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("shorterSide");
        QTest::addColumn<bool>("tile");
        QTest::newRow("example 1, centre") << 1 << 4 << 200 << false << true << 0.0 << 100 << false << false;
        QTest::newRow("example 3, top left, shadow") << 3 << 0 << 255 << true << true << 0.0 << 100 << false << false;
        QTest::newRow("example 7, bottom right, unscaled") << 7 << 8 << 90 << false << false << 0.0 << 100 << false << false;
        QTest::newRow("example 10, shadow, unscaled") << 10 << 5 << 160 << true << false << 0.0 << 100 << false << false;
        QTest::newRow("example 2, inset, sized by the shorter side, tiled")
            << 2 << 2 << 220 << false << true << 2.5 << 30 << true << true;
        QTest::newRow("example 5, inset bottom left with shadow, half size")
            << 5 << 6 << 255 << true << true << 4.2 << 50 << false << false;
    }
    void quickChangesEndWithTheBatchRunsPixels() {
        QFETCH(int, example);
        QFETCH(int, anchor);
        QFETCH(int, visibility);
        QFETCH(bool, shadow);
        QFETCH(bool, fit);
        QFETCH(double, margin);
        QFETCH(int, size);
        QFETCH(bool, shorterSide);
        QFETCH(bool, tile);
        auto f = shownForm();
        forward(*f, {1});
        QSignalSpy started(f->watermarkPage->previewRenderer(), &PreviewRenderer::renderingStarted);

        pick(*f, example);
        f->watermarkPage->positionButtons[size_t(anchor)]->click();
        setChecked(f->watermarkPage->shadowCheckBox, shadow);
        WatermarkPage& page = *f->watermarkPage;
        page.marginSpinBox->setValue(margin);
        page.sizeSpinBox->setValue(size);
        page.sizeReferenceList->setCurrentIndex(shorterSide ? 1 : 0);
        setChecked(page.tileCheckBox, tile);
        setChecked(f->watermarkPage->fitCheckBox, fit);
        QCOMPARE(page.sizeSpinBox->isEnabled(), fit);  // size means something only while fitting
        QCOMPARE(page.sizeReferenceList->isEnabled(), fit);
        f->watermarkPage->visibilitySlider->setValue(30);
        f->watermarkPage->visibilitySlider->setValue(visibility);
        QVERIFY(f->watermarkPage->previewBusy());
        waitIdle(*f);

        QCOMPARE(started.size(), 1);  // the waiting requests were folded into one
        QVERIFY(f->watermarkPage->watermarkFile().endsWith(QStringLiteral("/Bildsiegel%1.png").arg(example)));
        WatermarkSettings settings{visibility, fit, WatermarkAnchor(anchor), shadow};
        settings.marginPerMille = int(std::lround(margin * 10));
        settings.sizePercent = size;
        settings.sizeReference = shorterSide ? SizeReference::ShorterSide : SizeReference::Photo;
        settings.tile = tile;
        QCOMPARE(f->watermarkPage->settingsSnapshot(), settings);
        const QImage expected = BatchOutput(photo("b.png"), f->watermarkPage->watermarkFile(), settings);
        QVERIFY(!expected.isNull());
        QCOMPARE(Rgb(f->watermarkPage->previewView->image()), expected);
    }

    // Back and forward to other photographs while the first rendering still runs: the
    // page ends with the newer photograph and count, not the earlier ones.
    void backAndForwardWhileRendering() {
        auto f = shownForm();
        forward(*f, {2});
        waitIdle(*f);
        f->watermarkPage->backButton->click();
        forward(*f, {0});
        // Until the new photograph is read, the page says so instead of showing the old one.
        QVERIFY(f->watermarkPage->originalView->image().isNull());
        QVERIFY(f->watermarkPage->previewView->image().isNull());
        QVERIFY(f->watermarkPage->originalMessage->isVisible());
        QCOMPARE(f->watermarkPage->startButton->text(), ProcessButtonCaption(1));
        f->watermarkPage->backButton->click();
        QCOMPARE(f->pageStack->currentIndex(), 0);
        QVERIFY(f->watermarkPage->previewBusy());
        forward(*f, {1, 2});
        waitIdle(*f);

        QCOMPARE(f->watermarkPage->startButton->text(), ProcessButtonCaption(2));
        QCOMPARE(Rgb(f->watermarkPage->originalView->image()), Rgb(QImage(photo("b.png"))));
        QCOMPARE(Rgb(f->watermarkPage->previewView->image()), BatchOutput(photo("b.png"), f->watermarkPage->watermarkFile(), WatermarkSettings{}));
    }

    // Stepping wraps at both ends and counts from one; with one photograph there is nothing
    // to step to.
    void photoStepper_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("steps");  // + next, - previous
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::newRow("start") << 48 << "" << 0 << "Foto 1 von 48";
        QTest::newRow("forward") << 48 << "++" << 2 << "Foto 3 von 48";
        QTest::newRow("back from the first") << 48 << "-" << 47 << "Foto 48 von 48";
        QTest::newRow("past the last") << 3 << "+++" << 0 << "Foto 1 von 3";
        QTest::newRow("one photograph") << 1 << "+-+" << 0 << "Foto 1 von 1";
        QTest::newRow("none") << 0 << "+-" << 0 << "";
    }
    void photoStepper() {
        QFETCH(int, count);
        QFETCH(QString, steps);
        QFETCH(int, index);
        QFETCH(QString, caption);
        QStringList photos;
        for (int i = 0; i < count; ++i) photos << QStringLiteral("/fotos/IMG_%1.jpg").arg(i);
        PhotoStepper stepper;
        stepper.setPhotos(photos);
        for (const QChar step : steps) QCOMPARE(step == '+' ? stepper.next() : stepper.previous(), count > 1);
        QCOMPARE(stepper.index(), index);
        QCOMPARE(stepper.caption(), caption);
        QCOMPARE(stepper.current(), count ? photos[index] : QString());
        stepper.setPhotos(photos);
        QCOMPARE(stepper.index(), 0);
    }

    // The buttons and keys under the views step through the chosen photographs; the views
    // show the one named, and a run still takes all of them.
    void stepThroughTheChosenPhotos() {
        auto f = shownForm();
        WatermarkPage& page = *f->watermarkPage;
        forward(*f, {0, 1, 2});
        waitIdle(*f);
        const auto shows = [&](const char* name, const QString& caption) {
            waitIdle(*f);
            QCOMPARE(page.shownPhoto(), photo(name));
            QCOMPARE(page.photoCaptionLabel->text(), caption);
            QCOMPARE(page.photoNameLabel->text(), QString::fromLatin1(name));
            QCOMPARE(Rgb(page.originalView->image()), Rgb(QImage(photo(name))));
            QCOMPARE(Rgb(page.previewView->image()), BatchOutput(photo(name), page.watermarkFile(), WatermarkSettings{}));
        };
        shows("a.png", "Foto 1 von 3");
        QVERIFY(page.nextPhotoButton->isEnabled());
        page.nextPhotoButton->click();
        // The photograph of the last step is not left in view while the next is read.
        QVERIFY(page.originalView->image().isNull());
        shows("b.png", "Foto 2 von 3");
        QTest::keyClick(f.get(), Qt::Key_Right, Qt::AltModifier);
        shows("c.png", "Foto 3 von 3");
        QTest::keyClick(f.get(), Qt::Key_Right, Qt::AltModifier);
        shows("a.png", "Foto 1 von 3");
        page.previousPhotoButton->click();
        shows("c.png", "Foto 3 von 3");
        page.previewView->setFocus();
        QTest::keyClick(page.previewView, Qt::Key_PageUp);
        shows("b.png", "Foto 2 von 3");
        // Page Down in a slider moves the slider, not the photograph.
        page.visibilitySlider->setFocus();
        const int visibility = page.visibilitySlider->value();
        QTest::keyClick(page.visibilitySlider, Qt::Key_PageDown);
        QVERIFY(page.visibilitySlider->value() != visibility);
        waitIdle(*f);
        QCOMPARE(page.shownPhoto(), photo("b.png"));

        QCOMPARE(page.photos(), QStringList({photo("a.png"), photo("b.png"), photo("c.png")}));
        QCOMPARE(page.startButton->text(), ProcessButtonCaption(3));
        // A new visit starts at the first photograph; one photograph has nothing to step to.
        page.backButton->click();
        forward(*f, {2});
        QCOMPARE(page.photoCaptionLabel->text(), QStringLiteral("Foto 1 von 1"));
        QVERIFY(!page.nextPhotoButton->isEnabled());
        QTest::keyClick(f.get(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(page.shownPhoto(), photo("c.png"));
        waitIdle(*f);
    }

    // A missing example fails quietly: no message, an empty preview, and every later
    // change gets its rendering (which succeeds once the watermark exists).
    void missingExampleRendersNothingAndTheNextChangeIsServed() {
        QTemporaryDir programDir;
        QVERIFY(QFile::copy(DefaultWatermarkPath(QCoreApplication::applicationDirPath()),
                            DefaultWatermarkPath(programDir.path())));
        auto f = shownForm();
        f->watermarkPage->setProgramDir(programDir.path());
        forward(*f, {0});
        waitIdle(*f);
        QVERIFY(!f->watermarkPage->previewView->image().isNull());
        QSignalSpy failed(f->watermarkPage->previewRenderer(), &PreviewRenderer::renderFailed);
        QSignalSpy previews(f->watermarkPage->previewRenderer(), &PreviewRenderer::previewReady);

        pick(*f, 4);
        QVERIFY(f->watermarkPage->watermarkFile().endsWith("/Bildsiegel4.png"));
        waitIdle(*f);
        QCOMPARE(failed.size(), 1);
        QVERIFY(f->watermarkPage->previewView->image().isNull());
        // The view says which file is missing, and the bar does not stay half-way.
        QVERIFY(f->watermarkPage->previewMessage->isVisible());
        QVERIFY2(f->watermarkPage->previewMessage->text().contains("Bildsiegel4.png"),
                 qPrintable(f->watermarkPage->previewMessage->text()));
        QVERIFY(!f->watermarkPage->originalMessage->isVisible());
        QCOMPARE(f->watermarkPage->previewProgressBar->value(), 0);
        QCOMPARE(Rgb(f->watermarkPage->originalView->image()), Rgb(QImage(photo("a.png"))));
        QVERIFY(!QApplication::activeModalWidget());

        f->watermarkPage->shadowCheckBox->click();
        waitIdle(*f);
        QCOMPARE(failed.size(), 2);

        pick(*f, 1);
        waitIdle(*f);
        QCOMPARE(failed.size(), 2);
        QCOMPARE(previews.size(), 1);
        QVERIFY(!f->watermarkPage->previewView->image().isNull());
        QVERIFY(!f->watermarkPage->previewMessage->isVisible());
    }

    // The own-file entry: a confirmed file becomes the watermark; a dismissed dialog keeps
    // the current one. Either way the preview is rendered again, with that watermark.
    void ownFile_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("dismissed") << false;
    }
    void ownFile() {
        QFETCH(bool, confirmed);
        QTemporaryDir dir;
        const QString own = test::Save(QDir(dir.path()), "eigenes.jpg", test::MakePhoto(30, 20, 5));
        QVERIFY(!own.isEmpty());
        auto f = shownForm();
        int asked = 0;
        QStringList startFolders;
        f->watermarkPage->setOpenImageDialog([&](QWidget* parent, const QString& startFolder) -> std::optional<QString> {
            ++asked;
            startFolders << startFolder;
            if (parent != f.get()) return std::nullopt;
            return confirmed ? std::optional<QString>(own) : std::nullopt;
        });
        forward(*f, {0});
        waitIdle(*f);
        const QString before = f->watermarkPage->watermarkFile();
        QSignalSpy started(f->watermarkPage->previewRenderer(), &PreviewRenderer::renderingStarted);

        pick(*f, kOwnFileEntry);
        QCOMPARE(asked, 1);
        QCOMPARE(f->watermarkPage->watermarkFile(), confirmed ? own : before);
        QCOMPARE(started.size(), 1);
        waitIdle(*f);
        QCOMPARE(startFolders, QStringList{test::PicturesFolder()});
        // The list names the watermark in use: the own file by its name, else the example.
        QCOMPARE(f->watermarkPage->watermarkList->currentText(),
                 confirmed ? QStringLiteral("eigenes.jpg") : QStringLiteral("Beispiel 1"));
        if (confirmed) QCOMPARE(f->watermarkPage->watermarkList->toolTip(), QDir::toNativeSeparators(own));
        QCOMPARE(Rgb(f->watermarkPage->previewView->image()), BatchOutput(photo("a.png"), f->watermarkPage->watermarkFile(), WatermarkSettings{}));
        if (!confirmed) return;

        // An example tried in between; the own file is one pick away, and the next dialog
        // opens where it lies.
        pick(*f, 2);
        QVERIFY(f->watermarkPage->watermarkFile().endsWith("/Bildsiegel2.png"));
        pick(*f, f->watermarkPage->watermarkList->findText("eigenes.jpg"));
        QCOMPARE(f->watermarkPage->watermarkFile(), own);
        waitIdle(*f);
        pick(*f, kOwnFileEntry);
        QCOMPARE(startFolders.last(), dir.path());
        QCOMPARE(f->watermarkPage->watermarkList->findText("eigenes.jpg"), f->watermarkPage->watermarkList->count() - 1);
        waitIdle(*f);
    }

    // A first photograph that cannot be read: both views say so, naming the file, and
    // keep saying so through other watermarks and a text until another photograph shows.
    void unreadablePhotoIsNamedInTheViews() {
        auto f = shownForm();
        forward(*f, {3, 1});
        waitIdle(*f);
        if (!f->watermarkPage->shownPhoto().endsWith("d_kaputt.png")) {
            f->watermarkPage->showNextPhoto();
            waitIdle(*f);
        }
        QVERIFY(f->watermarkPage->shownPhoto().endsWith("d_kaputt.png"));
        const auto namesTheFile = [&] {
            for (const ViewMessage* message : {f->watermarkPage->originalMessage, f->watermarkPage->previewMessage})
                if (!message->isVisible() || !message->text().contains("d_kaputt.png")) return false;
            return true;
        };
        QVERIFY2(namesTheFile(), qPrintable(f->watermarkPage->previewMessage->text()));
        QCOMPARE(f->watermarkPage->previewProgressBar->value(), 0);
        for (int entry : {kFirstExampleEntry + 3, kTextEntry, kFirstExampleEntry}) {
            pick(*f, entry);
            waitIdle(*f);
            QVERIFY2(namesTheFile(), qPrintable(f->watermarkPage->previewMessage->text()));
        }
        f->watermarkPage->visibilitySlider->setValue(90);
        waitIdle(*f);
        QVERIFY(namesTheFile());
        f->watermarkPage->showNextPhoto();
        waitIdle(*f);
        QVERIFY(!f->watermarkPage->originalMessage->isVisible());
        QVERIFY(!f->watermarkPage->previewMessage->isVisible());
        QVERIFY(!f->watermarkPage->previewView->image().isNull());
    }

    // One zoom and one part shown for before and after: the bar, the wheel over either
    // view, a drag and the keys move both, the bar shows their one value, 0 ("Einpassen")
    // fits both, and a new rendering of the same photograph keeps what the user chose.
    void linkedViews() {
        auto f = shownForm();
        forward(*f, {1, 2});
        waitIdle(*f);
        WatermarkPage& page = *f->watermarkPage;
        ZoomImageView* before = page.originalView;
        ZoomImageView* after = page.previewView;
        const auto sameView = [&] {
            return before->zoomPercent() == after->zoomPercent() && before->imageRect() == after->imageRect();
        };
        const double fitted = before->zoomPercent();
        QVERIFY(fitted > 100);  // a photograph smaller than the view is enlarged
        QVERIFY(sameView());
        QCOMPARE(page.zoomSlider->value(), 0);
        QCOMPARE(page.zoomLabel->text(), QStringLiteral("Einpassen"));

        page.zoomSlider->setValue(100);
        QCOMPARE(before->zoomPercent(), 100.0);
        QVERIFY(sameView());
        QCOMPARE(page.zoomLabel->text(), QStringLiteral("100 %"));
        page.zoomSlider->setValue(0);
        QCOMPARE(before->zoomPercent(), fitted);
        QVERIFY(sameView());
        QCOMPARE(page.zoomLabel->text(), QStringLiteral("Einpassen"));

        // Three notches of the wheel over the before view, off its middle.
        for (ZoomImageView* turned : {before, after}) {
            page.zoomSlider->setValue(0);
            const QPointF at(turned->viewport()->width() * 0.3, turned->viewport()->height() * 0.7);
            QWheelEvent wheel(at, turned->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(turned->viewport(), &wheel);
            QVERIFY(before->zoomPercent() > fitted * 1.9);
            QVERIFY2(sameView(), qPrintable(QStringLiteral("%1 %2").arg(before->zoomPercent()).arg(after->zoomPercent())));
            QCOMPARE(page.zoomLabel->text(), ZoomText(int(std::lround(before->zoomPercent()))));
            QCOMPARE(page.zoomSlider->value(), std::min(300, int(std::lround(before->zoomPercent()))));
        }

        // Dragging the after view and the arrow keys in the before view move both.
        const QRectF start = after->imageRect();
        const QPoint from = after->viewport()->rect().center();
        QTest::mousePress(after->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(after->viewport(), from + QPoint(25, 15));
        QTest::mouseRelease(after->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(25, 15));
        QVERIFY(after->imageRect() != start);
        QVERIFY(sameView());
        const QRectF dragged = before->imageRect();
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Right);
        QVERIFY(before->imageRect() != dragged);
        QVERIFY(sameView());
        QTest::keyClick(after, Qt::Key_Plus);
        QVERIFY(sameView());
        // A double click on either view, or 0, fits both again.
        QTest::mouseDClick(before->viewport(), Qt::LeftButton, Qt::NoModifier, before->viewport()->rect().center());
        QCOMPARE(after->zoomPercent(), fitted);
        QVERIFY(sameView());
        QCOMPARE(page.zoomLabel->text(), QStringLiteral("Einpassen"));
        QTest::keyClick(after, Qt::Key_Plus);
        QVERIFY(before->zoomPercent() > fitted);
        QTest::keyClick(after, Qt::Key_0);
        QCOMPARE(before->zoomPercent(), fitted);
        QTest::keyClick(after, Qt::Key_Plus);
        QTest::keyClick(after, Qt::Key_Plus);

        // A new rendering keeps the zoom and the part shown.
        const double zoom = before->zoomPercent();
        const QRectF shown = before->imageRect();
        page.shadowCheckBox->click();
        waitIdle(*f);
        QCOMPARE(before->zoomPercent(), zoom);
        QCOMPARE(after->imageRect(), shown);
        QVERIFY(sameView());

        // Another photograph starts fitted.
        page.showNextPhoto();
        waitIdle(*f);
        QCOMPARE(page.zoomLabel->text(), QStringLiteral("Einpassen"));
        QVERIFY(sameView());
    }

    // Closing the window while a large photograph is being read and composed: the
    // rendering is waited for and its results go nowhere.
    void closingWhileRendering() {
        const QString dir = QDir(test::TemporaryHome()).filePath("gross");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(!test::Save(QDir(dir), "gross.jpg", test::MakePhoto(3000, 2000, 7)).isEmpty());
        auto f = shownForm();
        f->selectionPage->folderTree->selectFolder(dir);
        QCOMPARE(f->selectionPage->thumbnailGrid->folder(), dir);
        f->selectionPage->forwardButton->click();
        QVERIFY(f->watermarkPage->previewBusy());
        f->watermarkPage->visibilitySlider->setValue(40);
        f.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

int main(int argc, char** argv) {
    test::TemporaryHome();
    // Sizes that do not divide evenly, so a misplaced or rescaled pixel shows.
    for (const auto& [name, w, h, seed] : {std::tuple{"a.png", 97, 61, 1}, std::tuple{"b.png", 160, 101, 2},
                                           std::tuple{"c.png", 80, 120, 3}})
        if (test::Save(QDir(test::PicturesFolder()), QString::fromLatin1(name), test::MakePhoto(w, h, seed)).isEmpty())
            qFatal("cannot write %s", name);
    test::WriteGarbage(QDir(test::PicturesFolder()).filePath("d_kaputt.png"));
    QApplication app(argc, argv);
    PreviewWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "PreviewWindowTest.moc"
