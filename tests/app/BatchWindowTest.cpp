// The processing page of the window: a run started from the watermark page, followed by
// its rows, bar and messages, cancelled, failing, repeated and closed while it works.
#include "TestFixtures.h"
#include "app/MainWindow.h"
#include "app/OutputChoicesRow.h"
#include "app/ProcessingPage.h"
#include "app/SelectionPage.h"
#include "app/WatermarkPage.h"
#include "batch/BatchRunner.h"
#include "preview/ProcessButtonCaption.h"
#include "preview/ZoomImageView.h"
#include "selection/ThumbnailGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <memory>
#include <unistd.h>

using namespace bildsiegel;

namespace {


QByteArray Digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Rows of the photographs from the top as "name|status", without the summary row that
// ends a run.
QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (!list->topLevelItem(i)->text(0).startsWith(QStringLiteral("Ergebnis: ")))
            rows << list->topLevelItem(i)->text(0) + '|' + list->topLevelItem(i)->text(1);
    return rows;
}

// The summary a run's rows add up to; photographs without a row were not written.
QString SummaryOf(const QStringList& rows, int photos) {
    int written = 0, skipped = 0, failed = 0;
    for (const QString& row : rows) {
        written += row.endsWith("|ok");
        skipped += row.contains("|übersprungen");
        failed += row.endsWith("|error") || row.contains("|Fehler: ");
    }
    return RunSummary(written, skipped, failed, photos - int(rows.size()));
}

// The names the rows say the photographs were written as, from the top.
QStringList WrittenNames(const QTreeWidget* list) {
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (!list->topLevelItem(i)->text(0).startsWith(QStringLiteral("Ergebnis: ")))
            names << list->topLevelItem(i)->text(2);
    return names;
}

// The summary row on top of the list, after a run.
QString SummaryRow(const QTreeWidget* list) {
    const QString text = list->topLevelItem(0)->text(0);
    return text.startsWith("Ergebnis: ") ? text.mid(10) : QString();
}

// A window on the watermark page with every photograph of `inFolder` chosen, an own
// watermark, and stand-ins for the dialogs that record what they were asked.
struct Fixture {
    std::unique_ptr<MainWindow> form = std::make_unique<MainWindow>();
    std::optional<QString> folderAnswer;
    int folderAsked = 0;
    QStringList informations;
    QStringList errors;
    QStringList questions;
    bool questionAnswer = true;

    explicit Fixture(const QString& inFolder) {
        form->setFolderDialog([this](QWidget*) {
            ++folderAsked;
            return folderAnswer;
        });
        form->setInformationBox([this](QWidget*, const QString& text) { informations << text; });
        form->setErrorBox([this](QWidget*, const QString& text) { errors << text; });
        form->setQuestionBox([this](QWidget*, const QString& text) {
            questions << text;
            return questionAnswer;
        });
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("window not shown");
        QImage mark(6, 4, QImage::Format_ARGB32);
        mark.fill(QColor(255, 255, 255, 200));
        const QString markPath = QDir(test::TemporaryHome()).filePath("siegel.png");
        if (!mark.save(markPath)) qFatal("cannot write the watermark");
        form->watermarkPage->setWatermarkFile(markPath);
        form->selectionPage->thumbnailGrid->setFolder(inFolder);
        chooseAll();
    }
    void chooseAll() {
        form->selectionPage->thumbnailGrid->SelectAll();
        form->goToWatermarkPage();
    }
    bool buttonsEnded() const {
        return form->processingPage->cancelButton->isHidden() && !form->processingPage->quitButton->isHidden() && !form->processingPage->newFilesButton->isHidden();
    }
};

}  // namespace

class BatchWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A link beside the photograph it names is the same photograph: chosen both, it is
    // processed once, under the name listed first.
    void aLinkBesideItsPhotoIsOnePhoto() {
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        test::MakeFolder(in, {"a.jpg", "b.png"});
        QVERIFY(QFile::link("a.jpg", QDir(in).filePath("verweis.jpg")));
        Fixture fx(in);
        QCOMPARE(fx.form->selectionPage->thumbnailGrid->MultiSelectedImagesCount(), 3);
        QStringList names;
        for (const QString& photo : fx.form->watermarkPage->photos()) names << QFileInfo(photo).fileName();
        QCOMPARE(names, (QStringList{"a.jpg", "b.png"}));
    }

    // One run, from the button to its end. `rows` from the top; "error" stands for a row
    // "Fehler: ..."; `message` is "cancel", "error:<file>" or empty.
    void run_data() {
        QTest::addColumn<QStringList>("photos");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("output");  // "empty", "missing" or "readonly"
        QTest::addColumn<int>("cancelAt");    // Abbruch clicked as this file starts
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("label");

        const QStringList abc{"a.jpg", "b.png", "c.jpg"};
        QTest::newRow("three into an empty folder")
            << abc << QStringList{} << "empty" << -1 << QStringList{"c.jpg|ok", "b.png|ok", "a.jpg|ok"} << ""
            << "3/3";
        // Long enough for an estimate of the time left, which is gone at the end.
        QTest::newRow("six, the time left gone at the end")
            << QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"} << QStringList{} << "empty" << -1
            << QStringList{"f.jpg|ok", "e.jpg|ok", "d.jpg|ok", "c.jpg|ok", "b.jpg|ok", "a.jpg|ok"} << "" << "6/6";
        QTest::newRow("all there already")
            << abc << abc << "empty" << -1
            << QStringList{"c.jpg|übersprungen, Datei vorhanden", "b.png|übersprungen, Datei vorhanden",
                           "a.jpg|übersprungen, Datei vorhanden"}
            << "" << "3/3";
        QTest::newRow("folder holds b only")
            << abc << QStringList{"b.png"} << "empty" << -1
            << QStringList{"c.jpg|ok", "b.png|übersprungen, Datei vorhanden", "a.jpg|ok"} << "" << "3/3";
        QTest::newRow("cancel during file 2 of 5")
            << QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"} << QStringList{} << "empty" << 1
            << QStringList{"b.jpg|ok", "a.jpg|ok"} << "cancel"
            << "2/5";
        QTest::newRow("cancel during the last file")
            << abc << QStringList{} << "empty" << 2 << QStringList{"c.jpg|ok", "b.png|ok", "a.jpg|ok"} << ""
            << "3/3";
        QTest::newRow("unreadable last photograph gets its row")
            << QStringList{"a.jpg", "b.png", "c_kaputt.jpg"} << QStringList{} << "empty" << -1
            << QStringList{"c_kaputt.jpg|error", "b.png|ok", "a.jpg|ok"} << ""
            << "3/3";
        QTest::newRow("unreadable first photograph, the run goes on")
            << QStringList{"a_kaputt.jpg", "b.png", "c.jpg"} << QStringList{"b.png"} << "empty" << -1
            << QStringList{"c.jpg|ok", "b.png|übersprungen, Datei vorhanden", "a_kaputt.jpg|error"} << ""
            << "3/3";
        // Found before any photograph is read: no row, the message names the folder.
        QTest::newRow("output folder missing")
            << QStringList{"a.jpg"} << QStringList{} << "missing" << -1 << QStringList{}
            << "error:existiert nicht"
            << "";
        QTest::newRow("output folder read-only")
            << QStringList{"a.jpg", "b.png"} << QStringList{"a.jpg"} << "readonly" << -1 << QStringList{}
            << "error:keine Schreibberechtigung"
            << "";
        QTest::newRow("capital extension keeps its name")
            << QStringList{"IMG_0001.JPG"} << QStringList{} << "empty" << -1 << QStringList{"IMG_0001.JPG|ok"}
            << ""
            << "1/1";
    }
    void run() {
        QFETCH(QStringList, photos);
        QFETCH(QStringList, existing);
        QFETCH(QString, output);
        QFETCH(int, cancelAt);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        QFETCH(QString, label);
        if (output == "readonly" && geteuid() == 0) QSKIP("root writes into read-only folders");

        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString out = QDir(dir.path()).filePath("out");
        test::MakeFolder(in, photos);
        if (output != "missing") QVERIFY(QDir().mkpath(out));
        QHash<QString, QByteArray> before;
        for (const QString& name : existing) {
            test::WriteImage(QDir(out).filePath(name), 300);
            before[name] = Digest(QDir(out).filePath(name));
        }
        if (output == "readonly") QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ExeOwner));

        Fixture fx(in);
        MainWindow& f = *fx.form;
        fx.folderAnswer = out;
        QStringList labels;
        connect(f.processingPage->batchRunner(), &BatchRunner::fileStarted, &f, [&](int index, int) {
            labels << f.processingPage->progressLabel->text();
            if (index == cancelAt) f.processingPage->cancelButton->click();
        });
        QSignalSpy finished(f.processingPage->batchRunner(), &BatchRunner::finished);

        f.watermarkPage->startButton->click();
        QCOMPARE(f.pageStack->currentIndex(), 2);
        QVERIFY(!f.processingPage->cancelButton->isHidden() && f.processingPage->quitButton->isHidden() && f.processingPage->newFilesButton->isHidden());
        QVERIFY(finished.wait(30000));
        QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(f.lastOutputFolder(), out);
        QCOMPARE(fx.folderAsked, 1);
        // Each file starts with its own number over the count, in order.
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(labels[i].section(' ', 0, 0), QStringLiteral("%1/%2").arg(i + 1).arg(photos.size()));
        QCOMPARE(f.processingPage->progressLabel->text(), label);
        QCOMPARE(f.processingPage->progressLabel->parentWidget(), f.processingPage->progressBar);
        QCOMPARE(f.processingPage->progressBar->maximum(), photos.size());
        QCOMPARE(f.processingPage->progressBar->value(), label.section('/', 0, 0).toInt());

        QStringList shown = Rows(f.processingPage->resultList);
        for (QString& row : shown)
            if (row.contains("|Fehler: ")) row = row.section('|', 0, 0) + "|error";
        QCOMPARE(shown, rows);

        // The run ends with a row and a message that add it up.
        const QString summary = SummaryOf(shown, int(photos.size()));
        QCOMPARE(SummaryRow(f.processingPage->resultList), summary);
        if (message == "cancel") {
            QCOMPARE(fx.informations, QStringList{"Verarbeitung abgebrochen\n\n" + summary});
        } else if (message.isEmpty()) {
            QCOMPARE(fx.informations, QStringList{summary});
        } else {
            QVERIFY(fx.informations.isEmpty());
        }
        if (message.startsWith("error:")) {
            QCOMPARE(fx.errors.size(), 1);
            QVERIFY2(fx.errors[0].contains(message.mid(6)), qPrintable(fx.errors[0]));
            QVERIFY(fx.errors[0].endsWith(summary));
            // The reason is cut off in its narrow column; hovering the row shows all of it.
            for (int i = 0; i < f.processingPage->resultList->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = f.processingPage->resultList->topLevelItem(i);
                if (item->text(1).startsWith("Fehler: ")) QCOMPARE(item->toolTip(1), item->text(1));
            }
        } else {
            QVERIFY(fx.errors.isEmpty());
        }
        QVERIFY(fx.buttonsEnded());
        QCOMPARE(f.pageStack->currentIndex(), 2);

        // The folder holds what was there before, unchanged, and a whole file for each "ok".
        QStringList expected = existing;
        for (const QString& row : rows)
            if (row.endsWith("|ok")) expected << row.section('|', 0, 0);
        QStringList held = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
        held.sort();
        expected.sort();
        QCOMPARE(held, expected);
        for (const QString& name : existing) QCOMPARE(Digest(QDir(out).filePath(name)), before[name]);
        for (const QString& row : rows) {
            if (!row.endsWith("|ok")) continue;
            const QString name = row.section('|', 0, 0);
            QImageReader reader(QDir(out).filePath(name));
            const QByteArray format = name.endsWith(".png", Qt::CaseInsensitive) ? "png" : "jpeg";
            QCOMPARE(reader.format(), format);
            QCOMPARE(reader.read().size(), QSize(12, 8));
        }
        if (rows.join(' ').contains("|ok")) QTRY_VERIFY(!f.processingPage->processedView->image().isNull());
    }

    // Several runs in one session: a cancel that came too late to stop anything does not
    // carry over, "Weitere Dateien bearbeiten" starts the choice afresh in the same folder,
    // and a dismissed folder dialog starts nothing.
    void runsInSequence() {
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        test::MakeFolder(in, {"a.jpg", "b.jpg"});
        Fixture fx(in);
        MainWindow& f = *fx.form;
        QSignalSpy finished(f.processingPage->batchRunner(), &BatchRunner::finished);

        fx.folderAnswer = QDir(dir.path()).filePath("first");
        QDir().mkpath(*fx.folderAnswer);
        auto cancelLate = connect(f.processingPage->batchRunner(), &BatchRunner::fileStarted, &f, [&](int index, int count) {
            if (index == count - 1) f.processingPage->cancelButton->click();
        });
        f.watermarkPage->startButton->click();
        QVERIFY(finished.wait(30000));
        disconnect(cancelLate);
        QCOMPARE(Rows(f.processingPage->resultList).size(), 2);
        QCOMPARE(fx.informations, QStringList{RunSummary(2, 0, 0)});

        f.processingPage->newFilesButton->click();
        QCOMPARE(f.pageStack->currentIndex(), 0);
        QCOMPARE(f.selectionPage->thumbnailGrid->MultiSelectedImagesCount(), 0);
        QCOMPARE(f.selectionPage->thumbnailGrid->folder(), in);

        fx.chooseAll();
        const QString second = QDir(dir.path()).filePath("second");
        QDir().mkpath(second);
        fx.folderAnswer = second;
        f.watermarkPage->startButton->click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(Rows(f.processingPage->resultList), (QStringList{"b.jpg|ok", "a.jpg|ok"}));
        QCOMPARE(fx.informations.size(), 2);

        f.processingPage->newFilesButton->click();
        fx.chooseAll();
        fx.folderAnswer.reset();
        f.watermarkPage->startButton->click();
        QCOMPARE(fx.folderAsked, 3);
        QCOMPARE(f.pageStack->currentIndex(), 1);
        QCOMPARE(f.processingPage->resultList->topLevelItemCount(), 0);
        QCOMPARE(f.lastOutputFolder(), second);
        QVERIFY(!f.processingPage->isRunning());
        QVERIFY(fx.buttonsEnded());
        QVERIFY(fx.informations.size() == 2 && fx.errors.isEmpty());
        QCOMPARE(finished.size(), 2);
    }

    // After a run, "Zielordner öffnen" opens the folder written to.
    void openFolderAfterRun() {
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString out = QDir(dir.path()).filePath("out");
        test::MakeFolder(in, {"a.jpg"});
        QDir().mkpath(out);
        Fixture fx(in);
        MainWindow& f = *fx.form;
        QList<QUrl> opened;
        f.setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        fx.folderAnswer = out;
        QSignalSpy finished(f.processingPage->batchRunner(), &BatchRunner::finished);
        f.watermarkPage->startButton->click();
        QVERIFY(f.processingPage->openFolderButton->isHidden());
        QVERIFY(finished.wait(30000));
        QVERIFY(!f.processingPage->openFolderButton->isHidden());
        f.processingPage->openFolderButton->click();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(out)});
        QVERIFY(fx.errors.isEmpty());
        // No file manager to start: a message names the folder instead of nothing at all.
        f.setUrlOpener([](const QUrl&) { return false; });
        f.processingPage->openFolderButton->click();
        QCOMPARE(fx.errors.size(), 1);
        QVERIFY2(fx.errors[0].contains(QDir::toNativeSeparators(out)), qPrintable(fx.errors[0]));
    }

    // The keyboard alone: Enter on the first page goes on as ">>Weiter" does, Alt+V starts,
    // Esc during a run cancels it as "Abbruch" does, and Esc after the run does nothing.
    void enterGoesOnAndEscapeCancels() {
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString out = QDir(dir.path()).filePath("out");
        QStringList photos;
        for (int i = 1; i <= 12; ++i) photos << QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        test::MakeFolder(in, photos);
        QDir().mkpath(out);
        Fixture fx(in);
        MainWindow& f = *fx.form;
        fx.folderAnswer = out;
        f.watermarkPage->backButton->click();
        QCOMPARE(f.currentPage(), MainWindow::ChoosePhotos);
        f.selectionPage->thumbnailGrid->SelectAll();
        QTest::keyClick(&f, Qt::Key_Return);
        QCOMPARE(f.currentPage(), MainWindow::SetWatermark);
        QCOMPARE(f.watermarkPage->photos().size(), 12);

        // A drag during the run is refused, and the status bar says why.
        bool dragRefused = false;
        connect(f.processingPage->batchRunner(), &BatchRunner::fileStarted, &f, [&](int index, int) {
            if (index != 1) return;
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QDir(in).filePath("f01.jpg"))});
            QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(&f, &enter);
            dragRefused = !enter.isAccepted() && !f.statusBarWidget->currentMessage().isEmpty();
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        QSignalSpy finished(f.processingPage->batchRunner(), &BatchRunner::finished);
        // Alt+V starts, whatever the caption the count has given the button.
        QCOMPARE(f.watermarkPage->startButton->text(), ProcessButtonCaption(12));
        QTest::keyClick(&f, Qt::Key_V, Qt::AltModifier);
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished[0][0].value<RunEnd>(), RunEnd::Cancelled);
        QVERIFY(dragRefused);
        QVERIFY(Rows(f.processingPage->resultList).size() < 12);
        QCOMPARE(fx.informations.size(), 1);
        QVERIFY(fx.informations[0].startsWith(CancelledMessage()));
        QTest::keyClick(&f, Qt::Key_Escape);
        QCOMPARE(f.currentPage(), MainWindow::Processing);
        QVERIFY(fx.buttonsEnded());
    }

    // "neuen Namen wählen": the row of a file whose name was taken names the one it got,
    // beside "ok", as it names the planned one (here with a suffix) of the others.
    void renamedFileShowsTheNameWritten() {
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString out = QDir(dir.path()).filePath("out");
        test::MakeFolder(in, {"a.jpg", "b.png"});
        QDir().mkpath(out);
        test::WriteImage(QDir(out).filePath("a_x.jpg"), 300);
        Fixture fx(in);
        MainWindow& f = *fx.form;
        OutputChoices choices;
        choices.nameSuffix = QStringLiteral("_x");
        choices.onConflict = imaging::NameConflict::NewName;
        f.watermarkPage->outputRow->setChoices(choices);
        fx.folderAnswer = out;
        QSignalSpy finished(f.processingPage->batchRunner(), &BatchRunner::finished);
        f.watermarkPage->startButton->click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(Rows(f.processingPage->resultList), QStringList({"b.png|ok", "a.jpg|ok"}));
        QCOMPARE(WrittenNames(f.processingPage->resultList), QStringList({"b_x.png", "a_x (2).jpg"}));
        QVERIFY(QFileInfo::exists(QDir(out).filePath("a_x (2).jpg")));
        QCOMPARE(SummaryRow(f.processingPage->resultList), RunSummary(2, 0, 0));
        // The rows chosen copy as tab-separated lines.
        f.processingPage->resultList->selectAll();
        f.processingPage->resultList->setFocus();
        QTest::keyClick(f.processingPage->resultList, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 "Ergebnis: " + RunSummary(2, 0, 0) + "\nb.png\tok\tb_x.png\na.jpg\tok\ta_x (2).jpg\n");
    }

    void progressText_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("left");  // -1: no estimate
        QTest::addColumn<QString>("text");
        QTest::newRow("no estimate") << 1 << 48 << qint64(-1) << "1/48";
        QTest::newRow("12 of 48") << 12 << 48 << qint64(37) << "12/48 – noch etwa 0:37";
        QTest::newRow("hours") << 101 << 1000 << qint64(5400) << "101/1000 – noch etwa 1:30:00";
    }
    void progressText() {
        QFETCH(int, number);
        QFETCH(int, count);
        QFETCH(qint64, left);
        QFETCH(QString, text);
        QCOMPARE(ProgressText(number, count, left < 0 ? std::nullopt : std::optional<qint64>(left)), text);
    }

    // The time left from the pixels: four photographs of P pixels, one finished after 10 s,
    // the next under way. It counts down while that one should still be going, and grows
    // once it takes longer than the pace so far.
    void secondsLeft_data() {
        QTest::addColumn<qint64>("done");      // pixels finished
        QTest::addColumn<qint64>("underWay");  // pixels started, not finished
        QTest::addColumn<qint64>("lastDone");  // ms
        QTest::addColumn<qint64>("now");       // ms
        QTest::addColumn<qint64>("left");      // s; -1: no estimate
        constexpr qint64 P = 12'000'000;
        QTest::newRow("nothing done") << qint64(0) << P << qint64(0) << qint64(9000) << qint64(-1);
        QTest::newRow("just finished") << P << qint64(0) << qint64(10000) << qint64(10000) << qint64(30);
        QTest::newRow("counting down") << P << P << qint64(10000) << qint64(15000) << qint64(25);
        QTest::newRow("due now") << P << P << qint64(10000) << qint64(20000) << qint64(20);
        QTest::newRow("overdue, growing") << P << P << qint64(10000) << qint64(30000) << qint64(30);
        QTest::newRow("a large one counts more") << 3 * P << qint64(0) << qint64(10000) << qint64(10000) << qint64(4);
        QTest::newRow("everything done") << 4 * P << qint64(0) << qint64(10000) << qint64(10000) << qint64(-1);
        QTest::newRow("too early to say") << P << qint64(0) << qint64(500) << qint64(500) << qint64(-1);
    }
    void secondsLeft() {
        QFETCH(qint64, done);
        QFETCH(qint64, underWay);
        QFETCH(qint64, lastDone);
        QFETCH(qint64, now);
        QFETCH(qint64, left);
        const RunPace pace{4 * 12'000'000, done, underWay, lastDone};
        const std::optional<qint64> got = SecondsLeft(pace, now);
        QCOMPARE(got.value_or(-1), left);
    }

    // The output folder chosen is the photographs' own: a photograph that keeps its name
    // there would be skipped. The window says so first and offers a sub-folder; declining
    // starts nothing. A suffix, another format or a new name for a taken one make the
    // question needless.
    void sameFolderOffersASubfolder_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("format");  // OutputFormat
        QTest::addColumn<bool>("newName");
        QTest::addColumn<QString>("asked");  // the consequence named; empty: not asked
        QTest::addColumn<bool>("accept");
        QTest::newRow("sub-folder accepted") << "" << int(OutputFormat::Same) << false << "kein Foto geschrieben" << true;
        QTest::newRow("declined") << "" << int(OutputFormat::Same) << false << "kein Foto geschrieben" << false;
        QTest::newRow("as PNG, the JPEG keeps its name")
            << "" << int(OutputFormat::Png) << false << "1 von 2 Fotos behielten dort ihren Namen" << true;
        QTest::newRow("suffix") << "_x" << int(OutputFormat::Same) << false << "" << true;
        QTest::newRow("as WebP") << "" << int(OutputFormat::Webp) << false << "" << true;
        QTest::newRow("new name for a taken one") << "" << int(OutputFormat::Same) << true << "" << true;
    }
    void sameFolderOffersASubfolder() {
        QFETCH(QString, suffix);
        QFETCH(int, format);
        QFETCH(bool, newName);
        QFETCH(QString, asked);
        QFETCH(bool, accept);
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        test::MakeFolder(in, {"a.jpg", "b.png"});
        Fixture fx(in);
        MainWindow& f = *fx.form;
        OutputChoices choices;
        choices.nameSuffix = suffix;
        choices.format = OutputFormat(format);
        if (newName) choices.onConflict = imaging::NameConflict::NewName;
        f.watermarkPage->outputRow->setChoices(choices);
        fx.folderAnswer = in;
        fx.questionAnswer = accept;
        QSignalSpy finished(f.processingPage->batchRunner(), &BatchRunner::finished);
        f.watermarkPage->startButton->click();
        if (asked.isEmpty()) {
            QVERIFY(fx.questions.isEmpty());
            QVERIFY(finished.wait(30000));
            QCOMPARE(f.lastOutputFolder(), in);
            QCOMPARE(Rows(f.processingPage->resultList), (QStringList{"b.png|ok", "a.jpg|ok"}));
            return;
        }
        QCOMPARE(fx.questions.size(), 1);
        QVERIFY2(fx.questions[0].contains(QDir::toNativeSeparators(in)), qPrintable(fx.questions[0]));
        QVERIFY2(fx.questions[0].contains(asked), qPrintable(fx.questions[0]));
        QVERIFY(fx.questions[0].contains(QStringLiteral("„mit Bildsiegel“")));
        const QString sub = QDir(in).filePath(kSameFolderSubfolder);
        if (!accept) {
            QCOMPARE(f.pageStack->currentIndex(), 1);
            QVERIFY(!f.processingPage->isRunning());
            QVERIFY(!QFileInfo::exists(sub));
            QVERIFY(fx.buttonsEnded());
            return;
        }
        QVERIFY(finished.wait(30000));
        QCOMPARE(f.lastOutputFolder(), sub);
        QCOMPARE(Rows(f.processingPage->resultList), (QStringList{"b.png|ok", "a.jpg|ok"}));
    }

    // The folder dialog opens where the last run wrote, also after a new start.
    void outputFolderIsRememberedAcrossStarts() {
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString out = QDir(dir.path()).filePath("out");
        test::MakeFolder(in, {"a.jpg"});
        QDir().mkpath(out);
        {
            Fixture fx(in);
            fx.folderAnswer = out;
            QSignalSpy finished(fx.form->processingPage->batchRunner(), &BatchRunner::finished);
            fx.form->watermarkPage->startButton->click();
            QVERIFY(finished.wait(30000));
        }
        MainWindow later;
        QCOMPARE(later.lastOutputFolder(), out);
    }

    // A JPEG that keeps its blocks reports only an eighth of itself for display: the last
    // page shows the written file read at the view's size instead, never 80 x 60 blown up.
    void processedPhotoAtTheViewsSize() {
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString out = QDir(dir.path()).filePath("out");
        QDir().mkpath(in);
        QDir().mkpath(out);
        QImage photo(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        QVERIFY(photo.save(QDir(in).filePath("gross.jpg"), "JPEG", 90));
        Fixture fx(in);
        MainWindow& f = *fx.form;
        fx.folderAnswer = out;
        QSignalSpy finished(f.processingPage->batchRunner(), &BatchRunner::finished);
        f.watermarkPage->startButton->click();
        QVERIFY(finished.wait(30000));
        QTRY_VERIFY(!f.processingPage->processedView->image().isNull());
        QCOMPARE(f.processingPage->processedView->image().size(), QSize(640, 480));
    }

    // "Abbruch" says at once that it was heard: the button turns into "Wird abgebrochen …"
    // and the caption says the photograph under way is still finished; the next run
    // starts with the button as it was.
    void cancelSaysSoAtOnce() {
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString out = QDir(dir.path()).filePath("out");
        test::MakeFolder(in, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
        QDir().mkpath(out);
        Fixture fx(in);
        MainWindow& f = *fx.form;
        ProcessingPage& page = *f.processingPage;
        fx.folderAnswer = out;
        QString button, caption;
        bool enabled = true, captionFits = false;
        auto cancelAtSecond = connect(page.batchRunner(), &BatchRunner::fileStarted, &f, [&](int index, int) {
            if (index != 1) return;
            page.cancelButton->click();
            button = page.cancelButton->text();
            caption = page.progressLabel->text();
            captionFits = page.progressLabel->fontMetrics().horizontalAdvance(caption) <= page.progressBar->width();
            enabled = page.cancelButton->isEnabled();
        });
        QSignalSpy finished(page.batchRunner(), &BatchRunner::finished);
        f.watermarkPage->startButton->click();
        QVERIFY(finished.wait(30000));
        disconnect(cancelAtSecond);
        QCOMPARE(button, QStringLiteral("Wird abgebrochen …"));
        QVERIFY(!enabled);
        QVERIFY2(caption.contains(QRegularExpression("^(Das begonnene Foto wird|Die \\d+ begonnenen Fotos werden) "
                                                     "noch fertig geschrieben …$")),
                 qPrintable(caption));
        QVERIFY(captionFits);
        QVERIFY(page.cancelButton->sizeHint().width() <= page.cancelButton->width() || page.cancelButton->isHidden());
        // The summary counts the photographs never started as not written.
        const int rows = int(Rows(page.resultList).size());
        QVERIFY(rows >= 2 && rows < 5);
        QVERIFY2(fx.informations.value(0).endsWith(QStringLiteral(", %1 nicht geschrieben").arg(5 - rows)),
                 qPrintable(fx.informations.value(0)));

        f.processingPage->newFilesButton->click();
        fx.chooseAll();
        fx.folderAnswer = QDir(dir.path()).filePath("again");
        QDir().mkpath(*fx.folderAnswer);
        QString buttonNextRun;
        connect(page.batchRunner(), &BatchRunner::fileStarted, &f, [&] { buttonNextRun = page.cancelButton->text(); });
        f.watermarkPage->startButton->click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(buttonNextRun, QStringLiteral("&Abbruch"));
    }

    // The time left is renewed every second from the clock, not only when a photograph
    // ends: with the clock moved on and no photograph finished, the caption changes.
    void timeLeftTicks() {
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString out = QDir(dir.path()).filePath("out");
        test::MakeFolder(in, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"});
        QDir().mkpath(out);
        Fixture fx(in);
        MainWindow& f = *fx.form;
        ProcessingPage& page = *f.processingPage;
        fx.folderAnswer = out;
        qint64 now = 10000;
        page.setRunClock([&] { return now; });
        QString before, after;
        bool ticking = false;
        connect(page.batchRunner(), &BatchRunner::fileFinished, &f, [&](int index) {
            if (index != 2) return;
            ticking = page.paceTimer->isActive() && page.paceTimer->interval() == 1000;
            page.updateProgressText();
            before = page.progressLabel->text();
            now += 4000;
            page.updateProgressText();
            after = page.progressLabel->text();
        });
        QSignalSpy finished(page.batchRunner(), &BatchRunner::finished);
        f.watermarkPage->startButton->click();
        QVERIFY(finished.wait(30000));
        QVERIFY(ticking);
        QVERIFY2(before.contains("noch etwa") && after.contains("noch etwa") && before != after,
                 qPrintable(before + " / " + after));
        QVERIFY(!page.paceTimer->isActive());
        QCOMPARE(page.progressLabel->text(), QStringLiteral("6/6"));
    }

    // Closing while photographs are under way asks first; "no" lets the run go on. "Yes":
    // no second run can start meanwhile, the started ones are written whole, nothing after
    // them, the summary says how many were not written, and then the window closes.
    void closeDuringRun_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel and close") << true;
        QTest::newRow("keep running") << false;
    }
    void closeDuringRun() {
        QFETCH(bool, confirm);
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString out = QDir(dir.path()).filePath("out");
        test::MakeFolder(in, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"});
        QDir().mkpath(out);
        Fixture fx(in);
        MainWindow& f = *fx.form;
        fx.folderAnswer = out;
        fx.questionAnswer = confirm;
        bool closedAtOnce = true;
        connect(f.processingPage->batchRunner(), &BatchRunner::fileStarted, &f, [&](int index, int) {
            if (index != 0) return;
            f.watermarkPage->startButton->click();
            closedAtOnce = f.close();
        });
        QSignalSpy finished(f.processingPage->batchRunner(), &BatchRunner::finished);
        f.watermarkPage->startButton->click();
        QVERIFY(finished.wait(30000));
        QVERIFY(!closedAtOnce);
        QCOMPARE(fx.questions, QStringList{"Die Verarbeitung läuft noch. Abbrechen und schließen?"});
        QCOMPARE(fx.folderAsked, 1);
        QVERIFY(fx.errors.isEmpty());
        if (!confirm) {
            QCOMPARE(finished[0][0].value<RunEnd>(), RunEnd::Completed);
            QCOMPARE(Rows(f.processingPage->resultList).size(), 6);
            QCOMPARE(fx.informations, QStringList{RunSummary(6, 0, 0)});
            QVERIFY(f.isVisible());
            return;
        }
        QTRY_VERIFY(!f.isVisible());

        QStringList written;
        for (const QString& row : Rows(f.processingPage->resultList)) {
            QVERIFY2(row.endsWith("|ok"), qPrintable(row));
            written << row.section('|', 0, 0);
        }
        QVERIFY(!written.isEmpty() && written.size() < 6);
        QCOMPARE(fx.informations,
                 QStringList{CancelledMessage() + "\n\n" + RunSummary(int(written.size()), 0, 0, 6 - int(written.size()))});
        written.sort();
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), written);
        for (const QString& name : written) QCOMPARE(QImage(QDir(out).filePath(name)).size(), QSize(12, 8));
    }
};

int main(int argc, char** argv) {
    test::TemporaryHome();
    QApplication app(argc, argv);
    BatchWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "BatchWindowTest.moc"
