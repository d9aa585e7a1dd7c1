// Which files the grid lists and in which order, how the user selects them, and how
// thumbnails are made.
#include "TestFixtures.h"
#include "selection/FolderListing.h"
#include "selection/FileCount.h"
#include "selection/FolderTree.h"
#include "selection/SelectionCaption.h"
#include "selection/ThumbnailDelegate.h"
#include "selection/ThumbnailGrid.h"
#include "selection/ThumbnailModel.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <unistd.h>

using namespace bildsiegel;
using namespace bildsiegel::selection;

class SelectionTest : public QObject {
    Q_OBJECT
private:
    // Every folder of the test lives inside tmp_ and is removed with the test object.
    QTemporaryDir tmp_;
    // Counts newFolder calls, so each call gets a fresh name (the third call gives f3) and no two
    // tests share a folder.
    int folderCount_ = 0;

    QString newFolder(const QStringList& entries) {
        const QString folder = tmp_.filePath(QStringLiteral("f%1").arg(++folderCount_));
        test::MakeFolder(folder, entries);
        return folder;
    }

    // A shown grid on a folder of `n` images named bild1.jpg .. bildN.jpg.
    std::unique_ptr<ThumbnailGrid> shownGrid(int n, const QStringList& more = {}) {
        // Names in `more` are written first, but the grid lists them in its own sorted order.
        QStringList names = more;
        for (int i = 1; i <= n; ++i) names << QStringLiteral("bild%1.jpg").arg(i);
        auto grid = std::make_unique<ThumbnailGrid>();
        // A fixed size gives the viewport room to lay out thumbnails, so visualRect yields
        // on-screen points to click.
        grid->resize(640, 480);
        grid->setFolder(newFolder(names));
        grid->show();
        // qFatal instead of QVERIFY, because QVERIFY can only return from a function returning
        // void.
        if (!QTest::qWaitForWindowExposed(grid.get())) qFatal("grid not shown");
        return grid;
    }

    static QPoint centreOf(ThumbnailGrid& g, int row) {
        // Centre of the row's cell in viewport coordinates, which is where the mouse events are
        // sent.
        return g.visualRect(g.model()->index(row, 0)).center();
    }
    static void click(ThumbnailGrid& g, int row, Qt::KeyboardModifiers mods = {},
                      Qt::MouseButton button = Qt::LeftButton) {
        // Mouse events go to the viewport, where an item view handles them, not to the grid
        // itself.
        QTest::mouseClick(g.viewport(), button, mods, centreOf(g, row));
    }
    static QList<int> selectedRows(const ThumbnailGrid& g) {
        // Maps each selected path back to its row; the result keeps the order of
        // SelectedFilenames, so tests compare order as well as membership.
        QList<int> rows;
        const QStringList files = g.SelectedFilenames();
        for (const QString& f : files) {
            for (int r = 0; r < g.model()->rowCount(); ++r)
                if (g.thumbnailModel()->pathAt(r) == f) rows << r;
        }
        return rows;
    }

private slots:
    void listing_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // Natural, case-blind order: img2 comes before img10 and IMG1 between a and img2.
        QTest::newRow("natural, case-insensitive order")
            << QStringList{"img10.jpg", "img2.jpg", "IMG1.png", "Img3.JPG", "a.bmp"}
            << QStringList{"a.bmp", "IMG1.png", "img2.jpg", "Img3.JPG", "img10.jpg"};
        // A trailing "/" makes MakeFolder create a folder, so "unterordner.jpg/" is a folder with
        // an image suffix and must not be listed; videos, hidden files and names without suffix
        // are left out too.
        QTest::newRow("only images of the folder itself")
            << QStringList{"foto.jpg", "film.avi", "clip.mpg", "video.wmv", "handy.mp4", "notiz.txt",
                           ".versteckt.jpg", "unterordner.jpg/", "unterordner/", "ohne_endung"}
            << QStringList{"foto.jpg"};
        QTest::newRow("videos, hidden and other files show none")
            << QStringList{"film.avi", "clip.mpg", "video.wmv", ".versteckt.png", "liesmich.txt", "sub/"}
            << QStringList{};
        // kaputt.jpg holds junk bytes, yet it is listed: the listing does not decode files.
        QTest::newRow("an undecodable image is still offered")
            << QStringList{"kaputt.jpg", "gut.png"} << QStringList{"gut.png", "kaputt.jpg"};
    }
    void listing() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        // ListImageFiles returns bare names, not paths, in display order.
        QCOMPARE(ListImageFiles(newFolder(entries)), expected);
    }

    void listingOfAMissingFolderIsEmpty() {
        // A missing folder and an empty path both give an empty list rather than a failure.
        QVERIFY(ListImageFiles(tmp_.filePath("gibt-es-nicht")).isEmpty());
        QVERIFY(ListImageFiles(QString()).isEmpty());
    }

    void caption() {
        QCOMPARE(SelectionPrompt(), QStringLiteral("Bitte wählen Sie die Bilder, die ein Bildsiegel erhalten sollen"));
        // The count goes in parentheses after the prompt, zero included.
        QCOMPARE(SelectionCaption(3),
                 QStringLiteral("Bitte wählen Sie die Bilder, die ein Bildsiegel erhalten sollen (3 gewählt)"));
        QCOMPARE(SelectionCaption(0),
                 QStringLiteral("Bitte wählen Sie die Bilder, die ein Bildsiegel erhalten sollen (0 gewählt)"));
    }

    void fileCount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Only 1 takes the singular; 0 and 11 take the plural.
        QTest::newRow("none") << 0 << "0 Dateien";
        QTest::newRow("one") << 1 << "1 Datei";
        QTest::newRow("two") << 2 << "2 Dateien";
        QTest::newRow("eleven") << 11 << "11 Dateien";
    }
    void fileCount() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(FileCount(count), text);
    }

    // Names cut at their start keep the number that tells photographs apart.
    void thumbnailCaptionKeepsTheEnd() {
        const QFontMetrics metrics(QApplication::font());
        const QString name = QStringLiteral("IMG_20240612_184512_0815.jpg");
        // Half the name's width forces a cut; it happens at the start, marked by an ellipsis
        // (U+2026), so the end survives.
        const QString cut = ThumbnailCaption(metrics, name, metrics.horizontalAdvance(name) / 2);
        QVERIFY2(cut.endsWith(QStringLiteral("0815.jpg")), qPrintable(cut));
        QVERIFY(cut.startsWith(QChar(0x2026)));
        // Four pixels more than the name needs leave it whole.
        QCOMPARE(ThumbnailCaption(metrics, name, metrics.horizontalAdvance(name) + 4), name);
    }

    void systemFoldersAreLeftOut_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("system");
        QTest::newRow("/proc") << "/proc" << true;
        QTest::newRow("/proc/1") << "/proc/1" << true;
        QTest::newRow("/sys") << "/sys" << true;
        QTest::newRow("/dev") << "/dev" << true;
        // Everything under /run/user counts as system.
        QTest::newRow("/run/user") << "/run/user/1000" << true;
        // Matching is by whole path component: /devices and /running share a prefix with /dev and
        // /run but are ordinary.
        QTest::newRow("/devices is not /dev") << "/devices" << false;
        QTest::newRow("/running") << "/running" << false;
        QTest::newRow("/home") << "/home/anna/Bilder" << false;
        QTest::newRow("/media") << "/media/anna/KARTE" << false;
    }
    void systemFoldersAreLeftOut() {
        QFETCH(QString, path);
        QFETCH(bool, system);
        QCOMPARE(IsSystemFolder(path), system);
    }

    void unreadableFolderIsLeftOut() {
        // Root ignores permission bits, so the unreadable case cannot be produced.
        if (geteuid() == 0) QSKIP("root opens every folder");
        const QString folder = newFolder({"a.jpg"});
        QVERIFY(OffersPhotos(QFileInfo(folder)));
        // Only write permission is left, so the folder can neither be listed nor entered.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::WriteOwner));
        QVERIFY(!OffersPhotos(QFileInfo(folder)));
        // Read and execute are given back, so the temporary folder can be removed at the end.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The tree keeps the start folder in sight while folders load, until the user scrolls it.
    void treeLeavesAScrollOfTheUserAlone() {
        const QString folder = newFolder({});
        FolderTree tree;
        tree.resize(200, 120);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // The tree is only 120 pixels high, so following the chosen folder means scrolling, which
        // shows as a bar value above 0.
        tree.selectFolder(folder);
        QScrollBar* bar = tree.verticalScrollBar();
        QFileSystemModel* model = tree.fileSystemModel();
        // Each loaded folder brings the chosen one back into sight while the tree fills.
        const auto followed = [&] {
            // Emitting directoryLoaded by hand stands for the model finishing a folder;
            // QTRY_VERIFY repeats it until the tree has scrolled.
            emit model->directoryLoaded(QDir::tempPath());
            return bar->value() > 0;
        };
        QTRY_VERIFY(followed());
        // The user's scroll to the top; from here on, loads must not move the bar.
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        // The signals that made the tree follow before are sent again.
        emit model->directoryLoaded(QDir::rootPath());
        emit model->layoutChanged();
        QTest::qWait(50);  // let a follow that should not happen have its pass of the event loop
        QCOMPARE(bar->value(), 0);
    }

    void newFolderSelectsFirstWithoutUserSignal() {
        ThumbnailGrid grid;
        QSignalSpy user(&grid, &ThumbnailGrid::selectionChangedByUser);
        const QString folder = newFolder({"b.jpg", "a.jpg"});
        // setFolder selects the first file in display order (a.jpg, though b.jpg was written
        // first) without emitting selectionChangedByUser.
        grid.setFolder(folder);
        QCOMPARE(grid.SelectedFilenames(), QStringList{QDir(folder).filePath("a.jpg")});
        grid.setFolder(newFolder({}));
        // An empty folder leaves nothing selected.
        QCOMPARE(grid.MultiSelectedImagesCount(), 0);
        grid.setFolder(folder);
        grid.SelectAll();
        QCOMPARE(grid.MultiSelectedImagesCount(), 2);
        grid.Deselect();
        QCOMPARE(grid.MultiSelectedImagesCount(), 0);
        // setFolder, SelectAll and Deselect are all done in code, so the user signal never fired.
        QCOMPARE(user.count(), 0);
    }

    void selectionOrderIsDisplayOrder() {
        auto grid = shownGrid(5);
        QSignalSpy user(grid.get(), &ThumbnailGrid::selectionChangedByUser);
        click(*grid, 2);
        click(*grid, 0, Qt::ControlModifier);
        // Row 2 was clicked before row 0, yet the selection reads in display order: 0, 2.
        QCOMPARE(selectedRows(*grid), (QList<int>{0, 2}));
        QStringList dest{"alt"};
        // The return value is the number of selected files, 2 here.
        QCOMPARE(grid->SelectedFilenames(dest), 2);
        // Row 0's path heads dest, so the stale "alt" entry does not stay in front.
        QCOMPARE(dest.first(), grid->thumbnailModel()->pathAt(0));
        // At least two, as each click may emit more than once.
        QVERIFY(user.count() >= 2);
    }

    void mouseSelection() {
        auto grid = shownGrid(6);
        grid->Deselect();
        click(*grid, 1);
        QCOMPARE(grid->MultiSelectedImagesCount(), 1);
        click(*grid, 3, Qt::ControlModifier);
        QCOMPARE(grid->MultiSelectedImagesCount(), 2);
        click(*grid, 1, Qt::ControlModifier);
        // A Ctrl+click on a selected row lets it go: {1, 3} becomes {3}.
        QCOMPARE(selectedRows(*grid), QList<int>{3});

        // Shift selects from the last plain click to here, in place of what was selected.
        click(*grid, 1);
        click(*grid, 4, Qt::ShiftModifier);
        QCOMPARE(selectedRows(*grid), (QList<int>{1, 2, 3, 4}));
        // ... also after a Ctrl+click: what was chosen before it is let go.
        click(*grid, 0);
        click(*grid, 2, Qt::ControlModifier);
        click(*grid, 4, Qt::ShiftModifier);
        // The plain click on 0 is let go; the range runs from the Ctrl+clicked 2 to 4.
        QCOMPARE(selectedRows(*grid), (QList<int>{2, 3, 4}));
        // Selects rows 1 to 4 again for the press and release check below.
        click(*grid, 1);
        click(*grid, 4, Qt::ShiftModifier);

        // A plain press on a member keeps the selection until the release reduces it.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centreOf(*grid, 2));
        QCOMPARE(grid->MultiSelectedImagesCount(), 4);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centreOf(*grid, 2));
        QCOMPARE(selectedRows(*grid), QList<int>{2});

        // A right click selects an unselected thumbnail, and keeps a selection it falls in.
        click(*grid, 0, Qt::ShiftModifier);
        QCOMPARE(grid->MultiSelectedImagesCount(), 3);
        // Row 1 lies inside the selection, so the right click keeps all three.
        click(*grid, 1, {}, Qt::RightButton);
        QCOMPARE(grid->MultiSelectedImagesCount(), 3);
        click(*grid, 5, {}, Qt::RightButton);
        QCOMPARE(selectedRows(*grid), QList<int>{5});
    }

    void keyboardSelection() {
        auto grid = shownGrid(6);
        grid->setFocus();
        QSignalSpy user(grid.get(), &ThumbnailGrid::selectionChangedByUser);
        // Ctrl+A goes through the keyboard, so unlike SelectAll() it counts as the user's doing.
        QTest::keyClick(grid.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(grid->MultiSelectedImagesCount(), 6);
        QVERIFY(user.count() >= 1);  // Ctrl+A is the user's doing
        QTest::keyClick(grid.get(), Qt::Key_End);
        // Home moves to row 0 and selects it alone, dropping the six rows of Ctrl+A.
        QTest::keyClick(grid.get(), Qt::Key_Home);
        QCOMPARE(selectedRows(*grid), QList<int>{0});
        QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
        // Each Shift+Right extends the range from row 0: two presses give rows 0 to 2.
        QCOMPARE(selectedRows(*grid), (QList<int>{0, 1, 2}));
        QTest::keyClick(grid.get(), Qt::Key_End);
        QCOMPARE(selectedRows(*grid), QList<int>{5});
        QTest::keyClick(grid.get(), Qt::Key_Left, Qt::ControlModifier);
        // Ctrl+Left adds row 4 while keeping row 5.
        QCOMPARE(selectedRows(*grid), (QList<int>{4, 5}));
    }

    void ctrlWheelZoomsAndPlainWheelDoesNot() {
        auto grid = shownGrid(3);
        const int before = grid->thumbnailSize();
        const QPointF pos = centreOf(*grid, 0);
        // An angle delta of 120 is one wheel notch upward; with Ctrl held the grid zooms in.
        QWheelEvent up(pos, grid->viewport()->mapToGlobal(pos), {}, {0, 120}, Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
        // Wheel events go to the viewport, as for any scroll area.
        QApplication::sendEvent(grid->viewport(), &up);
        QVERIFY(grid->thumbnailSize() > before);
        const int zoomed = grid->thumbnailSize();
        // One notch down without modifiers scrolls at most; the thumbnail size must stay.
        QWheelEvent plain(pos, grid->viewport()->mapToGlobal(pos), {}, {0, -120}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &plain);
        QCOMPARE(grid->thumbnailSize(), zoomed);
    }

    void thumbnailsAreMadeAndBrokenFilesMarked() {
        // Four good images and one junk file with an image suffix.
        auto grid = shownGrid(4, {"kaputt.jpg"});
        ThumbnailModel* m = grid->thumbnailModel();
        // Reads StateRole as an int and turns it back into the ThumbnailState enum.
        const auto state = [m](int row) { return ThumbnailState(m->index(row).data(ThumbnailModel::StateRole).toInt()); };
        // Thumbnails are made asynchronously; waits up to 10 s until no row is still Pending.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int r = 0; r < m->rowCount(); ++r)
                    if (state(r) == ThumbnailState::Pending) return false;
                return true;
            }(),
            10000);
        for (int r = 0; r < m->rowCount(); ++r) {
            const bool broken = m->pathAt(r).endsWith("kaputt.jpg");
            QCOMPARE(state(r), broken ? ThumbnailState::Broken : ThumbnailState::Ready);
            if (!broken) {
                const QPixmap p = m->index(r).data(Qt::DecorationRole).value<QPixmap>();
                QVERIFY(!p.isNull());
                // A made thumbnail fits in the thumbnailSize square.
                QVERIFY(p.width() <= grid->thumbnailSize() && p.height() <= grid->thumbnailSize());
            }
        }
    }

    void atMostAHundredThumbnailsAreHeld() {
        QStringList names;
        // 130 images, 30 more than the cache holds.
        for (int i = 0; i < 130; ++i) names << QStringLiteral("p%1.png").arg(i);
        ThumbnailModel model;
        model.setFolder(newFolder(names));
        QSignalSpy made(&model, &ThumbnailModel::thumbnailMade);
        model.requestThumbnails(0, 129, 0);
        // Every one of the 130 rows gets a thumbnailMade, up to 20 s in all.
        QTRY_COMPARE_WITH_TIMEOUT(made.count(), 130, 20000);
        QCOMPARE(model.cacheCapacity(), 100);
        // After 130 made, the cache is full at exactly 100; 30 were dropped.
        QCOMPARE(model.cachedCount(), 100);
        // The newest stayed; the oldest made room.
        QCOMPARE(ThumbnailState(model.index(made.last().at(0).toInt()).data(ThumbnailModel::StateRole).toInt()),
                 ThumbnailState::Ready);
    }

    void pendingWorkFollowsTheView() {
        QStringList names;
        for (int i = 0; i < 60; ++i) names << QStringLiteral("p%1.png").arg(i);
        ThumbnailModel model;
        model.setFolder(newFolder(names));
        model.requestThumbnails(0, 59, 0);
        // Scrolled to the end: what went out of view is no longer waiting.
        model.requestThumbnails(50, 59, 0);
        QVERIFY(model.loader().pendingCount() <= 10);
        model.requestThumbnails(0, 59, 0);
        const QString next = newFolder({"x.png"});
        model.setFolder(next);
        // A new folder drops all waiting work of the old one.
        QCOMPARE(model.loader().pendingCount(), 0);
        QSignalSpy made(&model, &ThumbnailModel::thumbnailMade);
        model.requestThumbnails(0, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(made.count(), 1, 5000);
        // Late results of the old folder would show up within this pass.
        QTest::qWait(50);
        QCOMPARE(made.count(), 1);  // nothing of the old folder arrives
        QCOMPARE(made.first().at(0).toInt(), 0);
    }
};

// Creates the application and runs every private slot of SelectionTest.
QTEST_MAIN(SelectionTest)
#include "SelectionTest.moc"
