// The main window: how it starts, where its parts go when it is resized, the moves between
// its pages, the menu, and what happens to an exception that escapes a handler.
#include "TestFixtures.h"
#include "app/FormLayout.h"
#include "app/GuardedApplication.h"
#include "app/Look.h"
#include "app/TForm1.h"
#include "app/WebPage.h"
#include "app/WindowState.h"
#include "preview/ZoomImageView.h"
#include "selection/FolderTree.h"
#include "selection/SelectionCaption.h"
#include "selection/ThumbnailGrid.h"
#include "selection/ThumbnailModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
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

namespace {
QTemporaryDir* home = nullptr;  // HOME of the whole test run, with a Pictures folder

QString picturesFolder() { return QDir(home->path()).filePath("Pictures"); }
}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private:
    int folderCount_ = 0;

    QString newFolder(const QStringList& entries) {
        const QString folder = QDir(home->path()).filePath(QStringLiteral("ordner%1").arg(++folderCount_));
        test::MakeFolder(folder, entries);
        return folder;
    }
    static QStringList sevenImages() {
        return {"a1.jpg", "a2.jpg", "a3.png", "a4.bmp", "a5.jpg", "a6.jpg", "a7.jpg", "film.avi", "text.txt"};
    }
    std::unique_ptr<TForm1> shownForm() {
        auto form = std::make_unique<TForm1>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("window not shown");
        return form;
    }
    static void openFolder(TForm1& f, const QString& folder) {
        f.IEFolderTree1->selectFolder(folder);
        QCOMPARE(f.ImageEnFolderMView1->folder(), folder);
    }
    static void clickThumbnail(TForm1& f, int row, Qt::KeyboardModifiers mods = {}) {
        auto* g = f.ImageEnFolderMView1;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->visualRect(g->model()->index(row, 0)).center());
    }
    static QString caption(int n) { return selection::SelectionCaption(n); }

private slots:
    void startState() {
        BildsiegelDatei = QStringLiteral("/alt/wasserzeichen.png");
        auto f = shownForm();
        QCOMPARE(f->windowTitle(), QStringLiteral("Bildsiegel"));
        QCOMPARE(f->PageControl1->currentIndex(), 0);
        QCOMPARE(f->PageControl1->count(), 3);
        for (QTabBar* bar : f->findChildren<QTabBar*>()) QVERIFY(!bar->isVisible());
        QCOMPARE(f->ComboBox1->currentText(), QStringLiteral("Beispiel 1"));
        QCOMPARE(f->ComboBox1->count(), 11);
        QVERIFY(BildsiegelDatei.isEmpty());
        QCOMPARE(f->Panel1->text(), selection::SelectionPrompt());
        QCOMPARE(f->ImageEnFolderMView1->folder(), picturesFolder());
        QCOMPARE(f->ImageEnFolderMView1->MultiSelectedImagesCount(), 1);  // the first photograph
        QVERIFY(f->RadioButtons[4]->isChecked());
        QCOMPARE(f->TB_Sichtbarkeit->value(), 150);
        QVERIFY(!f->CB_Schatten->isChecked());
        QVERIFY(f->CB_Groesse->isChecked());
        QCOMPARE(f->Zoom->value(), 0);
        QCOMPARE(f->BTN_Verarbeitung->text(), QStringLiteral("BTN_Verarbeitung"));
        // Each control is found by its name.
        for (const char* name : {"Panel2", "Alle_waehlen", "Keinen_waehlen", "BTN_Weiler_Vorschau", "IEFolderTree1",
                                 "IE_Original", "IE_Vorschau", "ProgressBar1", "RadioButton9", "BTN_Zurueck",
                                 "ProgressBar2", "Label3", "BTN_Abbruch", "BTN_Ende", "BTN_Neu",
                                 "IE_Verarbeitung", "ListView1", "StatusBar1"})
            QVERIFY2(f->findChild<QWidget*>(QString::fromLatin1(name)), name);
        // Datei: the web page, a separator, Beenden; no accelerators.
        const QList<QAction*> entries = f->Datei1->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(f->Datei1->title(), QStringLiteral("Datei"));
        QCOMPARE(entries[0]->text(), QStringLiteral("Benutzerhandbuch (README.md)"));
        QVERIFY(entries[1]->isSeparator());
        QCOMPARE(entries[2]->text(), QStringLiteral("Beenden"));
    }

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
    void roundHalfToEven() {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(RoundHalfToEven(value), expected);
    }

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
        QTest::newRow("narrower than the zoom bar") << QSize(60, 100) << -5 << -111 << -170 << -10 << -170 << 68;
    }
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

    void resizingAppliesTheLayout() {
        auto f = shownForm();
        f->PageControl1->setCurrentIndex(1);  // a hidden page is laid out when it shows
        for (QSize size : {QSize(900, 600), QSize(1201, 700), QSize(300, 200)}) {
            f->resize(size);
            QCoreApplication::processEvents();
            const QSize outer = f->frameGeometry().size();
            const FormLayout l = ComputeFormLayout({outer, 45, 81, 401, 163});
            QCOMPARE(f->BTN_Weiler_Vorschau->y(), outer.height() - 211);
            QCOMPARE(f->ProgressBar2->x(), l.progressBarLeft);
            QCOMPARE(f->BTN_Ende->x() + f->BTN_Ende->width(), f->ProgressBar2->x() + 401);
            QCOMPARE(f->Panel3->width(), f->width());
            if (l.previewWidth * 2 + 45 <= f->Panel3->width()) {
                QCOMPARE(f->IE_Original->width(), l.previewWidth);
                QCOMPARE(f->IE_Vorschau->width(), l.previewWidth);
                QCOMPARE(f->IE_Vorschau->x(), l.previewWidth + 45);
            }
        }
    }

    void refitsTheViewsOnResize() {
        auto f = shownForm();
        f->resize(900, 600);
        QCoreApplication::processEvents();
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        f->IE_Original->setImage(img);
        f->IE_Original->setZoomPercent(250);
        f->IE_Vorschau->setZoomPercent(250);  // empty: stays as it is
        f->resize(1000, 650);
        QCoreApplication::processEvents();
        QVERIFY(f->IE_Original->zoomPercent() < 250);
        QCOMPARE(f->IE_Vorschau->zoomPercent(), 250.0);
    }

    void forwardNeedsAChosenPhotograph() {
        auto f = shownForm();
        openFolder(*f, newFolder(sevenImages()));
        f->Keinen_waehlen->click();
        QCOMPARE(f->Panel1->text(), caption(0));
        f->BTN_Weiler_Vorschau->click();
        QCOMPARE(f->PageControl1->currentIndex(), 0);
        // A double click on an empty spot chooses nothing and so moves nowhere either.
        QTest::mouseDClick(f->ImageEnFolderMView1->viewport(), Qt::LeftButton, {},
                           f->ImageEnFolderMView1->viewport()->rect().bottomRight() - QPoint(3, 3));
        QCOMPARE(f->PageControl1->currentIndex(), 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void forwardWithTwoChosenAndBackAgain() {
        auto f = shownForm();
        openFolder(*f, newFolder(sevenImages()));
        clickThumbnail(*f, 2);
        QCOMPARE(f->Panel1->text(), caption(1));
        clickThumbnail(*f, 0, Qt::ControlModifier);
        QCOMPARE(f->Panel1->text(), caption(2));
        clickThumbnail(*f, 0, Qt::ControlModifier);
        QCOMPARE(f->Panel1->text(), caption(1));
        clickThumbnail(*f, 0, Qt::ControlModifier);
        f->BTN_Weiler_Vorschau->click();
        QCOMPARE(f->PageControl1->currentIndex(), 1);
        QCOMPARE(f->ImageEnFolderMView1->MultiSelectedImagesCount(), 2);

        // Settings made on the watermark page survive the way back and forth.
        f->TB_Sichtbarkeit->setValue(77);
        f->CB_Schatten->setChecked(true);
        f->RadioButtons[0]->setChecked(true);
        f->ComboBox1->setCurrentIndex(4);
        BildsiegelDatei = QStringLiteral("/eigen/siegel.png");
        const QString folder = f->ImageEnFolderMView1->folder();

        f->BTN_Zurueck->click();
        QCOMPARE(f->PageControl1->currentIndex(), 0);
        QCOMPARE(f->ImageEnFolderMView1->MultiSelectedImagesCount(), 0);
        QCOMPARE(f->Panel1->text(), caption(0));
        QCOMPARE(f->ImageEnFolderMView1->folder(), folder);
        f->BTN_Weiler_Vorschau->click();
        QCOMPARE(f->PageControl1->currentIndex(), 0);

        QCOMPARE(f->TB_Sichtbarkeit->value(), 77);
        QVERIFY(f->CB_Schatten->isChecked());
        QVERIFY(f->RadioButtons[0]->isChecked());
        QCOMPARE(f->ComboBox1->currentIndex(), 4);
        QCOMPARE(BildsiegelDatei, QStringLiteral("/eigen/siegel.png"));
        BildsiegelDatei.clear();
    }

    void doubleClickOnAThumbnailMovesForward() {
        auto f = shownForm();
        openFolder(*f, newFolder(sevenImages()));
        auto* g = f->ImageEnFolderMView1;
        const QPoint at = g->visualRect(g->model()->index(3, 0)).center();
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f->PageControl1->currentIndex(), 1);
        QCOMPARE(g->SelectedFilenames(), QStringList{g->thumbnailModel()->pathAt(3)});
    }

    void newFilesLeadsBackToAnEmptyChoice() {
        auto f = shownForm();
        openFolder(*f, newFolder(sevenImages()));
        f->Alle_waehlen->click();
        f->BTN_Weiler_Vorschau->click();
        f->PageControl1->setCurrentIndex(2);  // where the batch run leaves the window
        f->BTN_Neu->click();
        QCOMPARE(f->PageControl1->currentIndex(), 0);
        QCOMPARE(f->ImageEnFolderMView1->MultiSelectedImagesCount(), 0);
        QCOMPARE(f->Panel1->text(), caption(0));
    }

    void selectAllAndNone_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("count");
        QTest::newRow("seven images") << sevenImages() << 7;
        QTest::newRow("no images") << QStringList{"film.avi", "clip.wmv", ".versteckt.jpg", "text.txt", "sub/"} << 0;
    }
    void selectAllAndNone() {
        QFETCH(QStringList, entries);
        QFETCH(int, count);
        auto f = shownForm();
        openFolder(*f, newFolder(entries));
        QCOMPARE(f->ImageEnFolderMView1->model()->rowCount(), count);
        f->Alle_waehlen->click();
        QCOMPARE(f->Panel1->text(), caption(count));
        QCOMPARE(f->ImageEnFolderMView1->SelectedFilenames().size(), count);
        f->Keinen_waehlen->click();
        QCOMPARE(f->Panel1->text(), caption(0));
    }

    void webPageEntry_data() {
        QTest::addColumn<QString>("homePage");
        QTest::addColumn<bool>("guideExists");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("opensSomething");
        QTest::newRow("home page") << "https://www.example.org/bildsiegel" << true << "www.example.org" << true;
        QTest::newRow("user guide") << "" << true << "Benutzerhandbuch (README.md)" << true;
        QTest::newRow("no guide installed") << "" << false << "Benutzerhandbuch (README.md)" << false;
        QTest::newRow("not an address") << "kein link" << true << "Benutzerhandbuch (README.md)" << true;
    }
    void webPageEntry() {
        QFETCH(QString, homePage);
        QFETCH(bool, guideExists);
        QFETCH(QString, caption);
        QFETCH(bool, opensSomething);
        const QString guide = QDir(home->path()).filePath("doc/README.md");
        QDir().mkpath(QFileInfo(guide).path());
        if (guideExists) test::WriteGarbage(guide); else QFile::remove(guide);
        const WebPageEntry e = ResolveWebPageEntry(homePage, {home->filePath("fehlt/README.md"), guide});
        QCOMPARE(e.caption, caption);
        QCOMPARE(!e.url.isEmpty(), opensSomething);
        if (opensSomething && homePage.startsWith("https")) QCOMPARE(e.url, QUrl(homePage));
        if (opensSomething && !homePage.startsWith("https")) QCOMPARE(e.url, QUrl::fromLocalFile(guide));
    }

    void webPageMenuUsesTheOpenerAndSaysNothing() {
        auto f = shownForm();
        QList<QUrl> opened;
        f->setUrlOpener([&](const QUrl& url) {
            opened << url;
            return false;  // the desktop could not open it
        });
        f->Webseite1->trigger();
        QCOMPARE(opened.size(), f->webPageEntry().url.isEmpty() ? 0 : 1);
        if (!opened.isEmpty()) QVERIFY(opened.first().toLocalFile().endsWith("README.md"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void beendenClosesTheWindow() {
        for (int page : {0, 1, 2}) {
            auto f = shownForm();
            f->PageControl1->setCurrentIndex(page);
            f->Beenden1->trigger();
            QVERIFY(!f->isVisible());
        }
        auto f = shownForm();
        f->PageControl1->setCurrentIndex(2);
        f->BTN_Ende->click();
        QVERIFY(!f->isVisible());
    }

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
        QCOMPARE(clicks, 2);
        QCOMPARE(shown, QStringLiteral("Die Datei ist verschwunden."));
        bool later = false;
        QTimer::singleShot(0, [&] { later = true; });
        QTRY_VERIFY(later);
        static_cast<GuardedApplication*>(qApp)->setErrorReporter({});
    }

    void missingStyleIsReportedAndTheProgramGoesOn() {
        QString message;
        QVERIFY(!ApplyLook(*qApp, "Windows10 Clear Day", [&](const QString& m) { message = m; }));
        QCOMPARE(message, QStringLiteral("Stil 'Windows10 Clear Day' nicht gefunden"));
        message.clear();
        QVERIFY(ApplyLook(*qApp, QString::fromLatin1(kStyleName), [&](const QString& m) { message = m; }));
        QVERIFY(message.isEmpty());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(240, 240, 240));
    }
};

int main(int argc, char** argv) {
    // A home of our own with a Pictures folder, so the start folder is known and small.
    QTemporaryDir dir;
    home = &dir;
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(".config").toLocal8Bit());
    test::MakeFolder(picturesFolder(), {"urlaub1.jpg", "urlaub2.jpg"});
    GuardedApplication app(argc, argv);
    MainWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "MainWindowTest.moc"
