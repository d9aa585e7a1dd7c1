// The main window: how it starts, where its parts go when it is resized, the moves between
// its pages, the menu, and what happens to an exception that escapes a handler.
#include "TestFixtures.h"
#include "app/FormLayout.h"
#include "app/GuardedApplication.h"
#include "app/Look.h"
#include "app/MainWindow.h"
#include "app/PhotoPaths.h"
#include "app/OutputChoicesRow.h"
#include "app/RememberedSettings.h"
#include "preview/WatermarkSource.h"
#include "app/ProcessingPage.h"
#include "app/SelectionPage.h"
#include "app/WatermarkPage.h"
#include "app/HomePage.h"
#include "preview/ZoomImageView.h"
#include "selection/FolderTree.h"
#include "selection/SelectionCaption.h"
#include "selection/ThumbnailGrid.h"
#include "selection/ThumbnailModel.h"

#include <QLineEdit>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QTextBrowser>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace bildsiegel;

// Qt Test class whose private slots QTest::qExec runs in order, each `_data` slot feeding rows to
// the slot of the same name. Windows share remembered settings and the last-session file. Any test
// that changes them clears both at its end, so startState and later tests see the defaults. Each
// window comes from shownForm inside a block or test scope, so the unique_ptr destroys it before
// the next check.
class MainWindowTest : public QObject {
    Q_OBJECT
private:
    // Numbers the folders made by newFolder. It is never reset, so every test gets its own
    // "ordner1", "ordner2", … under the same temporary home and no folder is reused.
    int folderCount_ = 0;

    // Pre-increments the counter, so the first call creates "ordner1". The entries are passed to
    // test::MakeFolder, and the path is returned for later opening or comparing.
    QString newFolder(const QStringList& entries) {
        // QDir::filePath joins the home and the numbered name.
        const QString folder = QDir(test::TemporaryHome()).filePath(QStringLiteral("ordner%1").arg(++folderCount_));
        test::MakeFolder(folder, entries);
        return folder;
    }
    // Nine entries of which seven carry picture suffixes (jpg, png, bmp). selectAllAndNone expects
    // exactly 7 grid rows from this list, so film.avi and text.txt must never become thumbnails.
    static QStringList sevenImages() {
        return {"a1.jpg", "a2.jpg", "a3.png", "a4.bmp", "a5.jpg", "a6.jpg", "a7.jpg", "film.avi", "text.txt"};
    }
    // Returns an owned, exposed window; geometry and mouse tests need real sizes and viewport
    // rectangles. qFatal aborts the whole run rather than only this test, since no later test
    // could work without a shown window.
    std::unique_ptr<MainWindow> shownForm() {
        auto form = std::make_unique<MainWindow>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("window not shown");
        return form;
    }
    // Drives the folder tree and confirms the grid followed. A failing QCOMPARE here only returns
    // from this helper, and QTest records the failure while the calling test carries on.
    static void openFolder(MainWindow& f, const QString& folder) {
        f.selectionPage->folderTree->selectFolder(folder);
        QCOMPARE(f.selectionPage->thumbnailGrid->folder(), folder);
    }
    // Turns a model row into the centre of its visual rectangle and clicks the viewport, not the
    // view, because item views take their mouse events on the viewport. Ctrl as a modifier toggles
    // one thumbnail in or out of the choice.
    static void clickThumbnail(MainWindow& f, int row, Qt::KeyboardModifiers mods = {}) {
        auto* g = f.selectionPage->thumbnailGrid;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->visualRect(g->model()->index(row, 0)).center());
    }
    // The expected prompt comes from the same function the page uses, so tests check the count
    // shown, not the wording.
    static QString caption(int n) { return selection::SelectionCaption(n); }

private slots:
    // The defaults of a fresh window. main() put two photographs into the pictures folder, and the
    // first of them is expected chosen at start.
    void startState() {
        auto f = shownForm();
        QCOMPARE(f->windowTitle(), QStringLiteral("Bildsiegel"));
        QCOMPARE(f->pageStack->currentIndex(), 0);
        QCOMPARE(f->pageStack->count(), 3);
        // No tab bar may be visible: pages change only through the stack and its buttons.
        for (QTabBar* bar : f->findChildren<QTabBar*>()) QVERIFY(!bar->isVisible());
        QCOMPARE(f->watermarkPage->watermarkList->currentText(), QStringLiteral("Beispiel 1"));
        QCOMPARE(f->watermarkPage->watermarkList->count(), 12);
        QVERIFY(f->watermarkPage->watermarkFile().isEmpty());
        QCOMPARE(f->selectionPage->promptLabel->text(), selection::SelectionPrompt());
        QCOMPARE(f->selectionPage->thumbnailGrid->folder(), test::PicturesFolder());
        QCOMPARE(f->selectionPage->thumbnailGrid->MultiSelectedImagesCount(), 1);  // the first photograph
        // Index 4 is the middle of the nine positions; keyboardAndScreenReaders checks it is named
        // "Mitte".
        QVERIFY(f->watermarkPage->positionButtons[4]->isChecked());
        QCOMPARE(f->watermarkPage->visibilitySlider->value(), 150);
        QVERIFY(!f->watermarkPage->shadowCheckBox->isChecked());
        QVERIFY(f->watermarkPage->fitCheckBox->isChecked());
        QCOMPARE(f->watermarkPage->zoomSlider->value(), 0);
        // Each control is found by its name.
        for (const char* name : {"buttonPanel", "selectAllButton", "selectNoneButton", "forwardButton", "folderTree",
                                 "thumbnailGrid", "originalView", "previewView", "previewProgressBar",
                                 "positionBottomRight", "backButton", "startButton", "progressBar", "progressLabel",
                                 "cancelButton", "quitButton", "newFilesButton", "processedView", "resultList",
                                 "statusBar"})
            QVERIFY2(f->findChild<QWidget*>(QString::fromLatin1(name)), name);
        // Datei: the built-in guide, the web page while an address is configured, a
        // separator, the last run's report (nothing to save yet), a separator, Beenden.
        const QList<QAction*> entries = f->fileMenu->actions();
        // Six actions in this order; the indices below depend on it.
        QCOMPARE(entries.size(), 6);
        QCOMPARE(f->fileMenu->title(), QStringLiteral("Datei"));
        QCOMPARE(entries[0]->text(), QStringLiteral("Benutzerhandbuch"));
        // Entry 1 is the home-page entry, which exists in the menu but stays hidden when no
        // address is configured.
        QVERIFY(!entries[1]->isVisible());  // no home page in this build
        QVERIFY(entries[2]->isSeparator());
        QCOMPARE(entries[3]->text(), QStringLiteral("Bericht speichern …"));
        // Saving a report is disabled until a run has produced one.
        QVERIFY(!entries[3]->isEnabled());
        QVERIFY(entries[4]->isSeparator());
        QCOMPARE(entries[5]->text(), QStringLiteral("Beenden"));
    }

    // Ties go to the nearest even integer: 200.5→200, 417.5→418, 381.5→382, 382.5→382. Non-ties
    // round to nearest: 381.4→381, -2.6→-3. Negative ties follow the same rule: -0.5→0, -1.5→-2.
    void roundHalfToEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("200.5") << 200.5 << 200;
        QTest::newRow("417.5") << 417.5 << 418;
        QTest::newRow("381.5") << 381.5 << 382;
        QTest::newRow("382.5") << 382.5 << 382;
        QTest::newRow("381.4") << 381.4 << 381;
        QTest::newRow("-0.5") << -0.5 << 0;
        QTest::newRow("-1.5") << -1.5 << -2;
        QTest::newRow("-2.6") << -2.6 << -3;
    }
    // Each data row is checked on its own against RoundHalfToEven.
    void roundHalfToEven() {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(RoundHalfToEven(value), expected);
    }

    // Expected positions for four window sizes. Across every row, cancel is bar + 160 (216→376,
    // -170→-10), newFiles equals bar, and end is bar + 238 (216→454, 218→456). forwardTop is
    // height − 211 (576→365, 100→-111). The row names give the unrounded halves that rounding to
    // even settles: 381.5→382 at 833 and 382.5→382 at 835.
    void formLayout_data() {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<int>("views");
        QTest::addColumn<int>("forwardTop");
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("cancel");
        QTest::addColumn<int>("newFiles");
        QTest::addColumn<int>("end");
        QTest::newRow("832 x 576") << QSize(832, 576) << 381 << 365 << 216 << 376 << 216 << 454;
        QTest::newRow("833: 381.5 and 416.5 go to even") << QSize(833, 576) << 382 << 365 << 216 << 376 << 216 << 454;
        QTest::newRow("835: 382.5 goes to even") << QSize(835, 576) << 382 << 365 << 218 << 378 << 218 << 456;
        // At 60 px wide the results go negative (-5, -170) and are expected as they are, so the
        // computation does no clamping.
        QTest::newRow("narrower than the zoom bar") << QSize(60, 100) << -5 << -111 << -170 << -10 << -170 << 68;
    }
    // ComputeFormLayout is checked as a pure function of the outer size and four widths.
    // resizingAppliesTheLayout passes the real zoom bar width in the slot where 45 stands here.
    void formLayout() {
        QFETCH(QSize, outer);
        QFETCH(int, views);
        QFETCH(int, forwardTop);
        QFETCH(int, bar);
        QFETCH(int, cancel);
        QFETCH(int, newFiles);
        QFETCH(int, end);
        const FormLayout l = ComputeFormLayout({outer, 45, 81, 401, 163});
        QCOMPARE(l.previewWidth, views);
        QCOMPARE(l.forwardButtonTop, forwardTop);
        QCOMPARE(l.progressBarLeft, bar);
        QCOMPARE(l.cancelButtonLeft, cancel);
        QCOMPARE(l.newFilesButtonLeft, newFiles);
        QCOMPARE(l.endButtonLeft, end);
    }

    // Checks that the live window places its controls where ComputeFormLayout says, for sizes
    // above and below the minimum.
    void resizingAppliesTheLayout() {
        auto f = shownForm();
        // The watermark page is shown first because a hidden page is laid out only when it
        // appears, and its views are measured below.
        f->pageStack->setCurrentIndex(1);  // a hidden page is laid out when it shows
        const int zoom = f->watermarkPage->zoomBarWidth();
        for (QSize size : {QSize(900, 600), QSize(1201, 700), QSize(300, 200)}) {
            f->resize(size);
            // Lets the resize and layout events be delivered before positions are read.
            QCoreApplication::processEvents();
            // The actual size is read back instead of the requested one: 300×200 is below the
            // minimum, and the window clamps it.
            const QSize outer = f->size();
            const FormLayout l = ComputeFormLayout({outer, zoom, 81, 401, 163});
            QCOMPARE(f->selectionPage->forwardButton->y(), outer.height() - 211);
            QCOMPARE(f->processingPage->progressBar->x(), l.progressBarLeft);
            // The quit button's right edge lies 401 px right of the progress bar's left edge, the
            // width passed to ComputeFormLayout.
            QCOMPARE(f->processingPage->quitButton->x() + f->processingPage->quitButton->width(), f->processingPage->progressBar->x() + 401);
            QCOMPARE(f->watermarkPage->viewPanel->width(), f->width());
            // Preview widths are checked only when both views plus the zoom bar fit the panel. At
            // small sizes the computed width may not be what the widgets get.
            if (l.previewWidth * 2 + zoom <= f->watermarkPage->viewPanel->width()) {
                QCOMPARE(f->watermarkPage->originalView->width(), l.previewWidth);
                QCOMPARE(f->watermarkPage->previewView->width(), l.previewWidth);
                QCOMPARE(f->watermarkPage->previewView->x(), l.previewWidth + zoom);
            }
        }
    }

    // At the smallest size the window allows, every control of every page lies inside
    // its page; shrinking and restoring puts ">>Weiter" back where it was.
    void minimumSizeKeepsEveryControlReachable() {
        auto f = shownForm();
        const QSize designed = f->size();
        const int forwardTop = f->selectionPage->forwardButton->y();
        // 420×320 is asked for so that the window settles at its minimum size.
        f->resize(420, 320);
        QCoreApplication::processEvents();
        QCOMPARE(f->size(), f->minimumSize());
        // The window's minimum width may exceed MainWindow::kMinimumSize but never fall below it.
        QVERIFY(f->minimumWidth() >= MainWindow::kMinimumSize.width());
        for (int page = 0; page < f->pageStack->count(); ++page) {
            f->pageStack->setCurrentIndex(page);
            QCoreApplication::processEvents();
            QWidget* shown = f->pageStack->currentWidget();
            for (QWidget* control : shown->findChildren<QWidget*>()) {
                // Only controls that are visible on the page and can take focus are checked, so
                // plain labels and containers may stick out.
                if (!control->isVisibleTo(shown) || control->focusPolicy() == Qt::NoFocus) continue;
                // mapTo gives the position relative to the page even for controls nested several
                // levels deep.
                const QRect at(control->mapTo(shown, QPoint(0, 0)), control->size());
                QVERIFY2(shown->rect().contains(at), qPrintable(control->objectName()));
            }
        }
        // Restoring the first size must recompute the layout, not keep positions from the shrink.
        f->resize(designed);
        QCoreApplication::processEvents();
        QCOMPARE(f->selectionPage->forwardButton->y(), forwardTop);
    }

    // Screen readers name the nine positions; every button has its Alt letter.
    void keyboardAndScreenReaders() {
        auto f = shownForm();
        // Indices run from top left at 0 through the middle at 4 to bottom right at 8.
        QCOMPARE(f->watermarkPage->positionButtons[0]->accessibleName(), QStringLiteral("oben links"));
        QCOMPARE(f->watermarkPage->positionButtons[4]->accessibleName(), QStringLiteral("Mitte"));
        QCOMPARE(f->watermarkPage->positionButtons[8]->accessibleName(), QStringLiteral("unten rechts"));
        // A '&' in a Qt button text marks the following letter as its Alt shortcut; every listed
        // button must have one.
        for (QPushButton* button : {f->selectionPage->selectAllButton, f->selectionPage->selectNoneButton,
                                    f->selectionPage->forwardButton, f->watermarkPage->backButton,
                                    f->processingPage->cancelButton, f->processingPage->quitButton,
                                    f->processingPage->newFilesButton, f->processingPage->openFolderButton})
            QVERIFY2(button->text().contains('&'), qPrintable(button->objectName()));
    }

    // What the user set comes back at the next start; a deleted own watermark falls back
    // to the first example without a message, keeping the other settings.
    void settingsAreRememberedAcrossStarts() {
        // Three windows are opened in turn, each in its own block, so each is destroyed before the
        // next start reads the settings.
        const QString folder = newFolder(sevenImages());
        const QString own = QDir(folder).filePath("a3.png");
        {
            auto f = shownForm();
            openFolder(*f, folder);
            f->selectionPage->thumbnailGrid->setThumbnailSize(100);
            WatermarkPage& page = *f->watermarkPage;
            page.visibilitySlider->setValue(90);
            page.shadowCheckBox->setChecked(true);
            page.fitCheckBox->setChecked(false);
            page.positionButtons[2]->setChecked(true);
            // Replaces the file dialog with one that answers a3.png from the test folder, so
            // choosing an own watermark needs no user.
            page.setOpenImageDialog([&](QWidget*, const QString&) { return std::optional<QString>(own); });
            page.watermarkList->setCurrentIndex(0);
            // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the
            // test emits it to make the page react to the choice.
            emit page.watermarkList->activated(0);
            f->resize(1000, 620);
            // close() returns true when the window accepted closing; the second start expects
            // everything set above.
            QVERIFY(f->close());
        }
        {
            auto f = shownForm();
            const WatermarkPage& page = *f->watermarkPage;
            QCOMPARE(f->selectionPage->thumbnailGrid->folder(), folder);
            QCOMPARE(f->selectionPage->thumbnailGrid->thumbnailSize(), 100);
            QCOMPARE(page.visibilitySlider->value(), 90);
            QVERIFY(page.shadowCheckBox->isChecked());
            QVERIFY(!page.fitCheckBox->isChecked());
            QVERIFY(page.positionButtons[2]->isChecked());
            QCOMPARE(page.effectiveWatermarkFile(), own);
            // An own watermark is listed under its file name.
            QCOMPARE(page.watermarkList->currentText(), QStringLiteral("a3.png"));
            QCOMPARE(f->size(), QSize(1000, 620));
            QVERIFY(f->close());
        }
        // Deleting the chosen watermark before the third start makes the remembered path point at
        // nothing.
        QVERIFY(QFile::remove(own));
        {
            auto f = shownForm();
            const WatermarkPage& page = *f->watermarkPage;
            // The fallback is the default watermark from the program folder. Visibility still 90
            // shows the other settings were kept, and no dialog may be open.
            QCOMPARE(page.effectiveWatermarkFile(), DefaultWatermarkPath(page.programDir()));
            QCOMPARE(page.visibilitySlider->value(), 90);
            QVERIFY(QApplication::activeModalWidget() == nullptr);
        }
        // Later tests start from the defaults again.
        OpenSettings()->clear();
        QFile::remove(LastSessionPath());
    }

    // Two windows at once: each writes what it changed when it changes it, so neither the
    // one closed last nor one changing something else takes back what the other set.
    void twoWindowsKeepEachOthersSettings() {
        // Two windows change different settings. The restart must show all of them, whichever
        // window closed last.
        const QString folder = newFolder(sevenImages());
        {
            auto first = shownForm();
            auto second = shownForm();
            first->watermarkPage->visibilitySlider->setValue(90);
            second->watermarkPage->shadowCheckBox->click();
            second->watermarkPage->outputRow->suffixCheckBox->setChecked(true);
            second->watermarkPage->outputRow->suffixEdit->setText(QStringLiteral("_zweites"));
            // The row's changed signal is emitted by the test after both fields are set, so the
            // new suffix is reported once with both values in place.
            emit second->watermarkPage->outputRow->changed();
            openFolder(*first, folder);
            first->selectionPage->thumbnailGrid->setThumbnailSize(100);
            // The first window closes first, after setting visibility 90, the folder and thumbnail
            // size 100.
            QVERIFY(first->close());
            // Closed last, unchanged visibility and folder: they stay as the first set them.
            QVERIFY(second->close());
        }
        {
            // The new start must show visibility, folder and size from the first window, and
            // shadow and suffix from the second.
            auto f = shownForm();
            const WatermarkPage& page = *f->watermarkPage;
            QCOMPARE(page.visibilitySlider->value(), 90);
            QVERIFY(page.shadowCheckBox->isChecked());
            QCOMPARE(page.outputChoices().nameSuffix, QStringLiteral("_zweites"));
            QCOMPARE(f->selectionPage->thumbnailGrid->folder(), folder);
            QCOMPARE(f->selectionPage->thumbnailGrid->thumbnailSize(), 100);
            QVERIFY(f->close());
        }
        // Resets the shared settings as settingsAreRememberedAcrossStarts does.
        OpenSettings()->clear();
        QFile::remove(LastSessionPath());
    }

    // A resize refits a view that shows an image but leaves an empty view's zoom alone.
    void refitsTheViewsOnResize() {
        auto f = shownForm();
        f->resize(900, 600);
        QCoreApplication::processEvents();
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        f->watermarkPage->originalView->setImage(img);
        // At 250 % the 400×300 image would be 1000×750, more than a view in a 1000×650 window can
        // show. After the resize the original view's zoom must have dropped below 250.
        f->watermarkPage->originalView->setZoomPercent(250);
        f->watermarkPage->previewView->setZoomPercent(250);  // empty: stays as it is
        f->resize(1000, 650);
        QCoreApplication::processEvents();
        QVERIFY(f->watermarkPage->originalView->zoomPercent() < 250);
        // The literal is 250.0 because QCOMPARE needs matching types, and zoomPercent returns a
        // floating-point value.
        QCOMPARE(f->watermarkPage->previewView->zoomPercent(), 250.0);
    }

    // The forward button is usable only while at least one photograph is chosen, and a disabled
    // button's tooltip says why.
    void forwardNeedsAChosenPhotograph() {
        auto f = shownForm();
        openFolder(*f, newFolder(sevenImages()));
        QVERIFY(f->selectionPage->forwardButton->isEnabled());  // the folder's first photograph
        f->selectionPage->selectNoneButton->click();
        QCOMPARE(f->selectionPage->promptLabel->text(), caption(0));
        // Out of reach, and saying why.
        QVERIFY(!f->selectionPage->forwardButton->isEnabled());
        QVERIFY(f->selectionPage->forwardButton->toolTip().startsWith("Zuerst mindestens ein Foto wählen"));
        // QAbstractButton::click does nothing on a disabled button; the page check confirms no
        // other path moves on.
        f->selectionPage->forwardButton->click();
        QCOMPARE(f->pageStack->currentIndex(), 0);
        clickThumbnail(*f, 1);
        QVERIFY(f->selectionPage->forwardButton->isEnabled());
        f->selectionPage->selectNoneButton->click();
        // A double click on an empty spot chooses nothing and so moves nowhere either.
        QTest::mouseDClick(f->selectionPage->thumbnailGrid->viewport(), Qt::LeftButton, {},
                           f->selectionPage->thumbnailGrid->viewport()->rect().bottomRight() - QPoint(3, 3));
        QCOMPARE(f->pageStack->currentIndex(), 0);
        // An empty double click must not open a message box either.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Choosing with Ctrl-clicks, going forward and back, and what survives the round trip.
    void forwardWithTwoChosenAndBackAgain() {
        auto f = shownForm();
        openFolder(*f, newFolder(sevenImages()));
        // A plain click chooses row 2 alone: caption(1).
        clickThumbnail(*f, 2);
        QCOMPARE(f->selectionPage->promptLabel->text(), caption(1));
        // Ctrl adds row 0 (2 chosen), the next Ctrl-click removes it again (1), and the third adds
        // it back, so two are chosen on forward.
        clickThumbnail(*f, 0, Qt::ControlModifier);
        QCOMPARE(f->selectionPage->promptLabel->text(), caption(2));
        clickThumbnail(*f, 0, Qt::ControlModifier);
        QCOMPARE(f->selectionPage->promptLabel->text(), caption(1));
        clickThumbnail(*f, 0, Qt::ControlModifier);
        f->selectionPage->forwardButton->click();
        QCOMPARE(f->pageStack->currentIndex(), 1);
        QCOMPARE(f->selectionPage->thumbnailGrid->MultiSelectedImagesCount(), 2);

        // Settings made on the watermark page survive the way back and forth.
        f->watermarkPage->visibilitySlider->setValue(77);
        f->watermarkPage->shadowCheckBox->setChecked(true);
        f->watermarkPage->positionButtons[0]->setChecked(true);
        f->watermarkPage->watermarkList->setCurrentIndex(4);
        // The path is only stored, not opened, and it must come back unchanged after the return.
        f->watermarkPage->setWatermarkFile(QStringLiteral("/eigen/siegel.png"));
        const QString folder = f->selectionPage->thumbnailGrid->folder();

        // Going back clears the choice but keeps the folder. Forward is then disabled, so its
        // click leaves the stack on page 0.
        f->watermarkPage->backButton->click();
        QCOMPARE(f->pageStack->currentIndex(), 0);
        QCOMPARE(f->selectionPage->thumbnailGrid->MultiSelectedImagesCount(), 0);
        QCOMPARE(f->selectionPage->promptLabel->text(), caption(0));
        QCOMPARE(f->selectionPage->thumbnailGrid->folder(), folder);
        f->selectionPage->forwardButton->click();
        QCOMPARE(f->pageStack->currentIndex(), 0);

        // None of the watermark page's controls were reset by going back and forth.
        QCOMPARE(f->watermarkPage->visibilitySlider->value(), 77);
        QVERIFY(f->watermarkPage->shadowCheckBox->isChecked());
        QVERIFY(f->watermarkPage->positionButtons[0]->isChecked());
        QCOMPARE(f->watermarkPage->watermarkList->currentIndex(), 4);
        QCOMPARE(f->watermarkPage->watermarkFile(), QStringLiteral("/eigen/siegel.png"));
    }

    // A double click on a thumbnail chooses exactly that photograph and moves to page 1.
    void doubleClickOnAThumbnailMovesForward() {
        auto f = shownForm();
        openFolder(*f, newFolder(sevenImages()));
        auto* g = f->selectionPage->thumbnailGrid;
        const QPoint at = g->visualRect(g->model()->index(3, 0)).center();
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f->pageStack->currentIndex(), 1);
        // The expected path comes from the model's row 3, so the test does not depend on how the
        // grid sorts the files.
        QCOMPARE(g->SelectedFilenames(), QStringList{g->thumbnailModel()->pathAt(3)});
    }

    void newFilesLeadsBackToAnEmptyChoice() {
        auto f = shownForm();
        openFolder(*f, newFolder(sevenImages()));
        f->selectionPage->selectAllButton->click();
        f->selectionPage->forwardButton->click();
        // Set directly, without running a batch, because only the button's effect is under test.
        f->pageStack->setCurrentIndex(2);  // where the batch run leaves the window
        f->processingPage->newFilesButton->click();
        QCOMPARE(f->pageStack->currentIndex(), 0);
        // "Neue Dateien" returns to page 0 with nothing chosen, not with the earlier choice of all
        // seven.
        QCOMPARE(f->selectionPage->thumbnailGrid->MultiSelectedImagesCount(), 0);
        QCOMPARE(f->selectionPage->promptLabel->text(), caption(0));
    }

    // What a list of paths from outside opens and chooses. Rows name paths below one
    // folder "A" (a1.jpg, a2.jpg, notiz.txt) and "B" (b1.jpg).
    void photoPaths_data() {
        // Expected folder and photographs are relative to the test root and joined to it in
        // photoPaths.
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("photos");
        QTest::addColumn<QStringList>("problems");  // a word of each message, in order
        // Rules shown by the rows: the first folder named wins, and photographs elsewhere are
        // reported by name. A folder plus its own photograph chooses just that photograph. A
        // second folder or a non-photograph adds a message. The order given is kept (a2 before
        // a1).
        QTest::newRow("one photograph") << QStringList{"A/a1.jpg"} << "A" << QStringList{"A/a1.jpg"} << QStringList{};
        QTest::newRow("photographs of one folder")
            << QStringList{"A/a2.jpg", "A/a1.jpg"} << "A" << QStringList{"A/a2.jpg", "A/a1.jpg"} << QStringList{};
        QTest::newRow("photographs of two folders: the first one's")
            << QStringList{"A/a1.jpg", "B/b1.jpg", "A/a2.jpg"} << "A" << QStringList{"A/a1.jpg", "A/a2.jpg"}
            << QStringList{"b1.jpg"};
        QTest::newRow("a folder") << QStringList{"B"} << "B" << QStringList{} << QStringList{};
        QTest::newRow("a folder with one of its photographs")
            << QStringList{"A", "A/a2.jpg"} << "A" << QStringList{"A/a2.jpg"} << QStringList{};
        QTest::newRow("two folders") << QStringList{"B", "A"} << "B" << QStringList{} << QStringList{"nur ein Ordner"};
        // A path that does not exist opens no folder; the expected empty text becomes a null
        // QString in photoPaths.
        QTest::newRow("missing") << QStringList{"A/fehlt.jpg"} << "" << QStringList{} << QStringList{"gibt es nicht"};
        QTest::newRow("not a photograph, then one")
            << QStringList{"A/notiz.txt", "A/a1.jpg"} << "A" << QStringList{"A/a1.jpg"} << QStringList{"kein Foto"};
    }
    void photoPaths() {
        QFETCH(QStringList, paths);
        QFETCH(QString, folder);
        QFETCH(QStringList, photos);
        QFETCH(QStringList, problems);
        // The root gets subfolders A and B, which are then filled with the files the rows refer
        // to.
        const QDir root(newFolder({"A/", "B/"}));
        test::MakeFolder(root.filePath("A"), {"a1.jpg", "a2.jpg", "notiz.txt"});
        test::MakeFolder(root.filePath("B"), {"b1.jpg"});
        QStringList absolute;
        for (const QString& p : paths) absolute << root.filePath(p);
        const PhotosToOpen open = ResolvePhotoPaths(absolute);
        // An empty expected folder is compared with QString(), because root.filePath("") would
        // yield the root itself.
        QCOMPARE(open.folder, folder.isEmpty() ? QString() : root.filePath(folder));
        QStringList expected;
        for (const QString& p : photos) expected << root.filePath(p);
        QCOMPARE(open.photos, expected);
        QCOMPARE(open.problems.size(), problems.size());
        // Each message needs only to contain its key word, in the same order as the data row.
        for (qsizetype i = 0; i < problems.size(); ++i)
            QVERIFY2(open.problems[i].contains(problems[i]), qPrintable(open.problems[i]));
    }

    void pathsFromArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        // The first argument, the program name, is never a path.
        QTest::newRow("none") << QStringList{"bildsiegel"} << QStringList{};
        // Relative paths are resolved against the given working folder, and ".." is collapsed:
        // /bilder/../fotos becomes /fotos.
        QTest::newRow("relative and absolute")
            << QStringList{"bildsiegel", "fotos/IMG_1.jpg", "/bilder/../fotos/IMG_2.jpg"}
            << QStringList{"/arbeit/fotos/IMG_1.jpg", "/fotos/IMG_2.jpg"};
        // After "--", "-x.jpg" is a file name, not an option.
        QTest::newRow("end of options, a name like an option")
            << QStringList{"bildsiegel", "--", "-x.jpg"} << QStringList{"/arbeit/-x.jpg"};
        // A file address is turned into a local path with %20 decoded to a space.
        QTest::newRow("a file address") << QStringList{"bildsiegel", "file:///fotos/Urlaub%202024/a.jpg"}
                                        << QStringList{"/fotos/Urlaub 2024/a.jpg"};
    }
    void pathsFromArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        QCOMPARE(PathsFromArguments(arguments, QStringLiteral("/arbeit")), paths);
    }

    // Photographs and folders dropped on the window, or named on the command line, are
    // opened on the first page; what cannot be used is named in one message.
    void dropAndArguments() {
        const QString folder = newFolder(sevenImages());
        const QString other = newFolder({"b1.jpg", "b2.jpg"});
        auto f = shownForm();
        QStringList messages;
        // Messages are collected instead of shown in a modal box, so the test can count them.
        f->setErrorBox([&](QWidget*, const QString& text) { messages << text; });
        // Sends a drag-enter and then a drop, as a real drag would, and both must be accepted. A
        // web address is appended each time, and every drop must behave as if it were absent.
        const auto drop = [&](const QStringList& paths) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
            urls << QUrl(QStringLiteral("https://example.org/bild.jpg"));  // not a file: passed over
            data.setUrls(urls);
            QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(f.get(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropped(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(f.get(), &dropped);
            QVERIFY(dropped.isAccepted());
        };
        // Reads the chosen files from the selection page after each step.
        const auto chosen = [&] { return f->selectionPage->chosenFiles(); };
        // Dropped on the watermark page: back to the first page with the two chosen.
        openFolder(*f, other);
        f->selectionPage->forwardButton->click();
        QCOMPARE(f->currentPage(), MainWindow::SetWatermark);
        // a5 is dropped before a2, yet chosen() below lists a2 first: the order follows the
        // folder, not the drop.
        drop({QDir(folder).filePath("a5.jpg"), QDir(folder).filePath("a2.jpg")});
        // QTRY_COMPARE keeps processing events until the folder switches or the timeout passes,
        // since opening may finish after the drop returns.
        QTRY_COMPARE(f->selectionPage->thumbnailGrid->folder(), folder);
        QCOMPARE(f->currentPage(), MainWindow::ChoosePhotos);
        QCOMPARE(chosen(), QStringList({QDir(folder).filePath("a2.jpg"), QDir(folder).filePath("a5.jpg")}));
        QCOMPARE(f->selectionPage->promptLabel->text(), caption(2));
        QVERIFY(messages.isEmpty());
        // A folder: opened with its first photograph chosen, as the tree does.
        drop({other});
        QTRY_COMPARE(f->selectionPage->thumbnailGrid->folder(), other);
        QCOMPARE(chosen(), QStringList{QDir(other).filePath("b1.jpg")});
        // Nothing usable: one message naming each path, the choice stays.
        drop({QDir(folder).filePath("text.txt"), QDir(folder).filePath("weg.jpg")});
        // Both unusable paths share one message, and the earlier folder stays open.
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("text.txt") && messages[0].contains("weg.jpg"));
        QCOMPARE(f->selectionPage->thumbnailGrid->folder(), other);
        // Something to drop that is no file is not taken.
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, {});
        QApplication::sendEvent(f.get(), &enter);
        // With only a web address there is nothing to drop, so the drag is refused at entry.
        QVERIFY(!enter.isAccepted());

        // The command line: a photograph given relative to the working folder.
        QVERIFY(f->openPaths(PathsFromArguments({"bildsiegel", "a3.png"}, folder)));
        QCOMPARE(chosen(), QStringList{QDir(folder).filePath("a3.png")});
        QVERIFY(!f->openPaths(PathsFromArguments({"bildsiegel", "fehlt.jpg"}, folder)));
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages[1].contains("fehlt.jpg"));
    }

    void selectAllAndNone_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("count");
        QTest::newRow("seven images") << sevenImages() << 7;
        // A hidden file (leading dot), video files, a text file and a subfolder all give no rows.
        QTest::newRow("no images") << QStringList{"film.avi", "clip.wmv", ".versteckt.jpg", "text.txt", "sub/"} << 0;
    }
    void selectAllAndNone() {
        QFETCH(QStringList, entries);
        QFETCH(int, count);
        auto f = shownForm();
        openFolder(*f, newFolder(entries));
        // Row count shows that exactly the picture files became thumbnails.
        QCOMPARE(f->selectionPage->thumbnailGrid->model()->rowCount(), count);
        f->selectionPage->selectAllButton->click();
        QCOMPARE(f->selectionPage->promptLabel->text(), caption(count));
        QCOMPARE(f->selectionPage->thumbnailGrid->SelectedFilenames().size(), count);
        f->selectionPage->selectNoneButton->click();
        QCOMPARE(f->selectionPage->promptLabel->text(), caption(0));
    }

    void homePageEntry_data() {
        QTest::addColumn<QString>("homePage");
        QTest::addColumn<bool>("guideExists");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("opensSomething");
        // An https address gives a caption of its host and opens that address. Empty or
        // non-address text falls back to the user guide. With no guide installed the caption stays
        // but nothing can be opened.
        QTest::newRow("home page") << "https://www.example.org/bildsiegel" << true << "www.example.org" << true;
        QTest::newRow("user guide") << "" << true << "Benutzerhandbuch (README.md)" << true;
        QTest::newRow("no guide installed") << "" << false << "Benutzerhandbuch (README.md)" << false;
        QTest::newRow("not an address") << "kein link" << true << "Benutzerhandbuch (README.md)" << true;
    }
    void homePageEntry() {
        QFETCH(QString, homePage);
        QFETCH(bool, guideExists);
        QFETCH(QString, caption);
        QFETCH(bool, opensSomething);
        const QString guide = QDir(test::TemporaryHome()).filePath("doc/README.md");
        QDir().mkpath(QFileInfo(guide).path());
        // Only the guide's existence matters here, not its content.
        if (guideExists) test::WriteGarbage(guide); else QFile::remove(guide);
        // The first candidate never exists, so a found guide shows that candidates are searched in
        // order and missing ones are passed over.
        const HomePageEntry e = ResolveHomePageEntry(homePage, {QDir(test::TemporaryHome()).filePath("fehlt/README.md"), guide});
        QCOMPARE(e.caption, caption);
        QCOMPARE(!e.url.isEmpty(), opensSomething);
        // Which URL is expected depends on whether the row's text is an https address or not.
        if (opensSomething && homePage.startsWith("https")) QCOMPARE(e.url, QUrl(homePage));
        if (opensSomething && !homePage.startsWith("https")) QCOMPARE(e.url, QUrl::fromLocalFile(guide));
    }

    // The German guide opens inside the program, with its screenshots.
    void userGuideIsShownInside() {
        auto f = shownForm();
        f->userGuideAction->trigger();
        // The guide is found by object name as a child dialog of the window.
        auto* guide = f->findChild<QDialog*>(QStringLiteral("userGuide"));
        QVERIFY(guide && guide->isVisible());
        auto* text = guide->findChild<QTextBrowser*>(QStringLiteral("guideText"));
        QVERIFY(text);
        QVERIFY(text->toPlainText().contains(QStringLiteral("Fotos wählen")));
        QVERIFY(text->toPlainText().contains(QStringLiteral("nie überschrieben")));
        // The screenshot must be loaded into the text document as an image resource, not just
        // referenced.
        const QVariant shot = text->document()->resource(QTextDocument::ImageResource, QUrl("selection-page.png"));
        QVERIFY(!shot.isNull());
        guide->close();
    }

    void homePageMenuUsesTheOpenerAndSaysNothing() {
        auto f = shownForm();
        QList<QUrl> opened;
        // The opener is replaced by one that records the URL and reports failure.
        f->setUrlOpener([&](const QUrl& url) {
            opened << url;
            return false;  // the desktop could not open it
        });
        f->homePageAction->trigger();
        // Nothing is opened when the entry has no URL. In this build the entry points at the local
        // README.md, and even the failure must show no message box.
        QCOMPARE(opened.size(), f->homePageEntry().url.isEmpty() ? 0 : 1);
        if (!opened.isEmpty()) QVERIFY(opened.first().toLocalFile().endsWith("README.md"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void beendenClosesTheWindow() {
        // Beenden closes the window from each of the three pages.
        for (int page : {0, 1, 2}) {
            auto f = shownForm();
            f->pageStack->setCurrentIndex(page);
            f->quitAction->trigger();
            QVERIFY(!f->isVisible());
        }
        auto f = shownForm();
        f->pageStack->setCurrentIndex(2);
        // The quit button on the processing page does the same as the menu entry.
        f->processingPage->quitButton->click();
        QVERIFY(!f->isVisible());
    }

    // An exception thrown in a slot must reach the user as an error box, not end the program.
    void anEscapedExceptionIsShownAndTheLoopGoesOn() {
        QPushButton button;
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            throw std::runtime_error("Die Datei ist verschwunden.");
        });
        QString shown;
        // The real error box, closed as soon as it is up.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                QCOMPARE(box->icon(), QMessageBox::Critical);
                box->accept();
            }
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("Die Datei ist verschwunden."));
        QCOMPARE(clicks, 1);
        // The loop goes on: later events are still delivered.
        static_cast<GuardedApplication*>(qApp)->setErrorReporter([&](const QString& m) { shown = m; });
        QTest::mouseClick(&button, Qt::LeftButton);
        // A second click still reaches the handler: delivery did not stop after the first
        // exception.
        QCOMPARE(clicks, 2);
        QCOMPARE(shown, QStringLiteral("Die Datei ist verschwunden."));
        bool later = false;
        // A timer firing later shows the event loop keeps running.
        QTimer::singleShot(0, [&] { later = true; });
        QTRY_VERIFY(later);
        // The reporter is emptied again once the test ends.
        static_cast<GuardedApplication*>(qApp)->setErrorReporter({});
    }

    void missingStyleIsReportedAndTheProgramGoesOn() {
        QString message;
        // An unknown style makes ApplyLook return false and report the style's name through the
        // callback.
        QVERIFY(!ApplyLook(*qApp, "Windows10 Clear Day", [&](const QString& m) { message = m; }));
        QCOMPARE(message, QStringLiteral("Stil 'Windows10 Clear Day' nicht gefunden"));
        message.clear();
        // The program's own style applies without a message and sets the window colour to
        // 240,240,240.
        QVERIFY(ApplyLook(*qApp, QString::fromLatin1(kStyleName), [&](const QString& m) { message = m; }));
        QVERIFY(message.isEmpty());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(240, 240, 240));
    }
};

int main(int argc, char** argv) {
    // The start folder is known and small.
    test::TemporaryHome();
    test::MakeFolder(test::PicturesFolder(), {"urlaub1.jpg", "urlaub2.jpg"});
    // A GuardedApplication, not a plain QApplication, because the exception test casts qApp to it.
    GuardedApplication app(argc, argv);
    MainWindowTest t;
    // The command-line arguments also reach QTest, which uses them to pick and report test
    // functions.
    return QTest::qExec(&t, argc, argv);
}

#include "MainWindowTest.moc"
