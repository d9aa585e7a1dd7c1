// The batch run against real files: rows and their order, skipping, cancel, errors,
// parallel workers, and what is left in the output folder.

#include "BatchFixtures.h"

#include "batch/BatchRunner.h"
#include "batch/ProcessPhoto.h"
#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/WatermarkFile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace bildsiegel;

namespace {

struct Recorded {
    QStringList events;  // "started 1/3", "row a.png ok", in emission order
    QStringList rows;    // "a.png ok"
    QList<QImage> composed;
    QStringList messages;  // of each row
    RunEnd end = RunEnd::Completed;
    QString message;
    int finishedCount = 0;
};

enum class CancelAt { Never, Started, Finished };

// Runs `request` to its end; cancels from the handler of the given signal for `cancelIndex`.
Recorded Run(const BatchRequest& request, CancelAt cancelAt = CancelAt::Never, int cancelIndex = -1) {
    Recorded recorded;
    BatchRunner runner;
    QObject::connect(&runner, &BatchRunner::fileStarted, [&](int index, int count) {
        recorded.events << QStringLiteral("started %1/%2").arg(index + 1).arg(count);
        if (cancelAt == CancelAt::Started && index == cancelIndex)
            runner.cancel();
    });
    QObject::connect(&runner, &BatchRunner::fileFinished,
                     [&](int index, const QString& name, FileStatus status, const QString& message, const QImage& image) {
                         const QString shortStatus = status == FileStatus::Written   ? QStringLiteral("ok")
                                                     : status == FileStatus::Skipped ? QStringLiteral("skipped")
                                                                                     : QStringLiteral("failed");
                         recorded.events << QStringLiteral("row %1").arg(index + 1);
                         recorded.rows << name + QLatin1Char(' ') + shortStatus;
                         recorded.composed << image;
                         recorded.messages << message;
                         QVERIFY(StatusText(status, message) != QLatin1String("ok") || status == FileStatus::Written);
                         if (status == FileStatus::Failed)
                             QVERIFY2(message.contains(name), qPrintable(message));
                         if (cancelAt == CancelAt::Finished && index == cancelIndex)
                             runner.cancel();
                     });
    QObject::connect(&runner, &BatchRunner::finished, [&](RunEnd end, const QString& message) {
        recorded.end = end;
        recorded.message = message;
        ++recorded.finishedCount;
    });
    runner.start(request);
    runner.waitForFinished();
    return recorded;
}

QImage Upright(const QString& path) { return imaging::ReadImage(path).image.convertToFormat(QImage::Format_RGB32); }

// What the engine makes of `photo` when called directly.
QImage ComposedDirectly(const QString& photo, const QString& watermarkFile, const WatermarkSettings& settings) {
    Image watermark;
    if (!imaging::LoadWatermark(watermarkFile, watermark))
        return {};
    WatermarkCache cache(std::move(watermark));
    QImage image = imaging::ReadImage(photo).image;
    ImageView view = imaging::ViewOf(image);
    ComposeWatermark(view, cache, settings);
    return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

double MeanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                   std::abs(qBlue(pa[x]) - qBlue(pb[x]));
    }
    return sum / (3.0 * a.width() * a.height());
}

}  // namespace

class BatchRunnerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString watermarkFile_;
    WatermarkSettings settings_;

    QString makeFolder(const QString& name) {
        const QString path = dir_.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // "a.png", "b.jpg:garbage" -> files in `folder`, returns their full paths in order.
    QStringList makePhotos(const QString& folder, const QStringList& entries) {
        QStringList paths;
        int seed = 1;
        for (const QString& entry : entries) {
            const QString name = entry.section(QLatin1Char(':'), 0, 0);
            const QString kind = entry.contains(QLatin1Char(':')) ? entry.section(QLatin1Char(':'), 1) : QStringLiteral("good");
            const QString path = QDir(folder).filePath(name);
            if (!batchtest::WritePhoto(path, kind, seed++))
                qFatal("cannot write the fixture %s", qPrintable(path));
            paths << path;
        }
        return paths;
    }

    // The output of an "ok" row holds what the engine makes of the photograph, in the
    // format its extension names.
    void verifyWritten(const QString& photo, const QString& output) {
        QVERIFY2(QFileInfo(output).isFile(), qPrintable(output));
        const QByteArray format = QImageReader(output).format();
        const QString suffix = QFileInfo(output).suffix().toLower();
        QCOMPARE(QString::fromLatin1(format), suffix == QLatin1String("jpg") ? QStringLiteral("jpeg") : suffix);
        const QImage expected = ComposedDirectly(photo, watermarkFile_, settings_);
        const QImage written = Upright(output);
        QVERIFY2(MeanDifference(written, Upright(photo)) > 0.5, "the watermark is missing");
        if (format == "png")
            QCOMPARE(written, expected);
        else
            QVERIFY2(MeanDifference(written, expected) < 2.0, qPrintable(output));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        watermarkFile_ = dir_.filePath(QStringLiteral("siegel.png"));
        QVERIFY(batchtest::Watermark().save(watermarkFile_));
        settings_.visibility = 200;
        settings_.anchor = WatermarkAnchor::BottomRight;
        settings_.fitToPhoto = false;
    }

    void runs_data() {
        QTest::addColumn<QStringList>("photos");         // name[:garbage|:truncated]
        QTest::addColumn<QStringList>("alreadyThere");   // names present in the output folder before the run
        QTest::addColumn<bool>("outputIsInput");
        QTest::addColumn<int>("workers");
        QTest::addColumn<bool>("continueAfterError");
        QTest::addColumn<int>("cancelAt");               // CancelAt
        QTest::addColumn<int>("cancelIndex");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("end");                    // RunEnd
        QTest::addColumn<QString>("messageNames");       // text the end message must hold

        const QStringList abc{"a.png", "b.png", "c.png"};
        const int never = int(CancelAt::Never), started = int(CancelAt::Started), finished = int(CancelAt::Finished);
        const int completed = int(RunEnd::Completed), cancelled = int(RunEnd::Cancelled), failed = int(RunEnd::Failed);
        const QStringList allOk{"a.png ok", "b.png ok", "c.png ok"};

        QTest::newRow("three into an empty folder") << abc << QStringList{} << false << 1 << false << never << -1
                                                    << allOk << completed << QString();
        QTest::newRow("three, two workers") << abc << QStringList{} << false << 2 << false << never << -1 << allOk
                                            << completed << QString();
        QTest::newRow("folder holds b") << abc << QStringList{"b.png"} << false << 1 << false << never << -1
                                        << QStringList{"a.png ok", "b.png skipped", "c.png ok"} << completed << QString();
        QTest::newRow("folder holds b, two workers")
            << abc << QStringList{"b.png"} << false << 2 << false << never << -1
            << QStringList{"a.png ok", "b.png skipped", "c.png ok"} << completed << QString();
        QTest::newRow("output folder is the input folder")
            << abc << QStringList{} << true << 2 << false << never << -1
            << QStringList{"a.png skipped", "b.png skipped", "c.png skipped"} << completed << QString();
        QTest::newRow("cancel while file 2 starts") << abc << QStringList{} << false << 1 << false << started << 1
                                                    << QStringList{"a.png ok", "b.png ok"} << cancelled
                                                    << QStringLiteral("Verarbeitung abgebrochen");
        QTest::newRow("cancel when file 2 is done") << abc << QStringList{} << false << 1 << false << finished << 1
                                                    << QStringList{"a.png ok", "b.png ok"} << cancelled
                                                    << QStringLiteral("Verarbeitung abgebrochen");
        QTest::newRow("cancel during the last file ends nothing")
            << abc << QStringList{} << false << 1 << false << started << 2 << allOk << completed << QString();
        QTest::newRow("no image in the middle")
            << QStringList{"a.png", "b.jpg:garbage", "c.png"} << QStringList{} << false << 1 << false << never << -1
            << QStringList{"a.png ok", "b.jpg failed"} << failed << QStringLiteral("b.jpg");
        QTest::newRow("truncated JPEG in the middle")
            << QStringList{"a.png", "b.jpg:truncated", "c.png"} << QStringList{} << false << 1 << false << never << -1
            << QStringList{"a.png ok", "b.jpg failed"} << failed << QStringLiteral("b.jpg");
        QTest::newRow("every failure reported when going on")
            << QStringList{"a.png:garbage", "b.png", "c.jpg:truncated", "d.jpg"} << QStringList{} << false << 2 << true
            << never << -1 << QStringList{"a.png failed", "b.png ok", "c.jpg failed", "d.jpg ok"} << completed
            << QString();
        QTest::newRow("capital extension keeps its name and is JPEG")
            << QStringList{"A.JPG", "b.Png"} << QStringList{} << false << 1 << false << never << -1
            << QStringList{"A.JPG ok", "b.Png ok"} << completed << QString();
    }

    void runs() {
        QFETCH(QStringList, photos);
        QFETCH(QStringList, alreadyThere);
        QFETCH(bool, outputIsInput);
        QFETCH(int, workers);
        QFETCH(bool, continueAfterError);
        QFETCH(int, cancelAt);
        QFETCH(int, cancelIndex);
        QFETCH(QStringList, rows);
        QFETCH(int, end);
        QFETCH(QString, messageNames);

        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString input = makeFolder(tag + QStringLiteral("/in"));
        const QString output = outputIsInput ? input : makeFolder(tag + QStringLiteral("/out"));
        BatchRequest request;
        request.files = makePhotos(input, photos);
        request.outputFolder = output;
        request.marks = {{watermarkFile_, std::nullopt, settings_}};
        request.workers = workers;
        request.continueAfterError = continueAfterError;

        QMap<QString, QByteArray> before;
        for (const QString& name : alreadyThere) {
            QVERIFY(batchtest::Gradient(8, 8, 9).save(QDir(output).filePath(name)));
            before[QDir(output).filePath(name)] = Digest(QDir(output).filePath(name));
        }
        const QStringList inputBefore = batchtest::Entries(input);
        for (const QString& name : inputBefore)
            before[QDir(input).filePath(name)] = Digest(QDir(input).filePath(name));

        const Recorded recorded = Run(request, CancelAt(cancelAt), cancelIndex);

        QCOMPARE(recorded.rows, rows);
        QCOMPARE(recorded.finishedCount, 1);
        QCOMPARE(int(recorded.end), end);
        if (messageNames.isEmpty())
            QVERIFY(recorded.message.isEmpty());
        else
            QVERIFY2(recorded.message.contains(messageNames), qPrintable(recorded.message));

        // One worker: exactly the sequential order of events.
        if (workers == 1) {
            QStringList sequential;
            for (int i = 0; i < rows.size(); ++i)
                sequential << QStringLiteral("started %1/%2").arg(i + 1).arg(photos.size())
                           << QStringLiteral("row %1").arg(i + 1);
            QCOMPARE(recorded.events, sequential);
        }

        // The folder holds exactly the files of "ok" rows, plus what was there before:
        // nothing else, no temporary file, nothing changed.
        QStringList expectedEntries = outputIsInput ? inputBefore : alreadyThere;
        for (int i = 0; i < rows.size(); ++i) {
            const QString name = rows[i].section(QLatin1Char(' '), 0, 0);
            if (rows[i].endsWith(QLatin1String(" ok"))) {
                expectedEntries << name;
                verifyWritten(request.files[i], QDir(output).filePath(name));
                // A JPEG that kept its blocks is shown at an eighth of its size.
                const QSize full = Upright(request.files[i]).size();
                const QSize shown = recorded.composed[i].size();
                QVERIFY(shown == full || shown == QSize((full.width() + 7) / 8, (full.height() + 7) / 8));
            } else {
                QVERIFY(recorded.composed[i].isNull());
            }
        }
        expectedEntries.sort();
        QCOMPARE(batchtest::Entries(output), expectedEntries);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(Digest(it.key()), it.value());
    }

    void secondRunChangesNothing() {
        const QString input = makeFolder(QStringLiteral("second/in"));
        const QString output = makeFolder(QStringLiteral("second/out"));
        BatchRequest request;
        request.files = makePhotos(input, {"a.jpg", "b.png", "c.jpg"});
        request.outputFolder = output;
        request.marks = {{watermarkFile_, std::nullopt, settings_}};
        QCOMPARE(Run(request).rows, (QStringList{"a.jpg ok", "b.png ok", "c.jpg ok"}));

        QMap<QString, QPair<QByteArray, QDateTime>> first;
        for (const QString& name : batchtest::Entries(output)) {
            const QString path = QDir(output).filePath(name);
            first[name] = {Digest(path), QFileInfo(path).lastModified()};
        }
        QTest::qWait(20);  // a rewrite would show in the modification time
        const Recorded second = Run(request);
        QCOMPARE(second.rows, (QStringList{"a.jpg skipped", "b.png skipped", "c.jpg skipped"}));
        QCOMPARE(second.end, RunEnd::Completed);
        QCOMPARE(batchtest::Entries(output), QStringList(first.keys()));
        for (auto it = first.cbegin(); it != first.cend(); ++it) {
            const QString path = QDir(output).filePath(it.key());
            QCOMPARE(Digest(path), it.value().first);
            QCOMPARE(QFileInfo(path).lastModified(), it.value().second);
        }
    }

    // The command-line tool shows nothing: its rows come without a picture, its files are
    // the same bytes as the window's (kept JPEG blocks and the full path alike).
    void withoutDisplayTheFilesAreTheSame() {
        const QString input = makeFolder(QStringLiteral("nodisplay/in"));
        BatchRequest request;
        request.files = makePhotos(input, {"a.jpg", "b.png"});
        request.marks = {{watermarkFile_, std::nullopt, settings_}};
        QList<QByteArray> digests[2];
        for (const bool display : {true, false}) {
            request.outputFolder = makeFolder(display ? QStringLiteral("nodisplay/shown") : QStringLiteral("nodisplay/not"));
            request.display = display;
            const Recorded recorded = Run(request);
            QCOMPARE(recorded.rows, (QStringList{"a.jpg ok", "b.png ok"}));
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(recorded.composed[i].isNull(), !display);
                digests[display] << Digest(QDir(request.outputFolder).filePath(recorded.rows[i].section(' ', 0, 0)));
            }
        }
        QCOMPARE(digests[0], digests[1]);
    }

    // A name taken by a folder or a dangling link is not overwritten either.
    void takenNamesAreSkipped() {
        const QString input = makeFolder(QStringLiteral("taken/in"));
        const QString output = makeFolder(QStringLiteral("taken/out"));
        BatchRequest request;
        request.files = makePhotos(input, {"a.png", "b.png", "c.png"});
        request.outputFolder = output;
        request.marks = {{watermarkFile_, std::nullopt, {}}};
        QVERIFY(QDir(output).mkdir(QStringLiteral("a.png")));
        QVERIFY(QFile::link(QDir(output).filePath(QStringLiteral("nowhere")), QDir(output).filePath(QStringLiteral("b.png"))));
        QCOMPARE(Run(request).rows, (QStringList{"a.png skipped", "b.png skipped", "c.png ok"}));
        QVERIFY(QFileInfo(QDir(output).filePath(QStringLiteral("a.png"))).isDir());
        QVERIFY(QFileInfo(QDir(output).filePath(QStringLiteral("b.png"))).isSymLink());
        QVERIFY(!QFileInfo::exists(QDir(output).filePath(QStringLiteral("nowhere"))));
    }

    void unusableWatermarkOrFolderEndsTheRun_data() {
        QTest::addColumn<bool>("badWatermark");
        QTest::addColumn<QString>("messageNames");
        QTest::newRow("watermark is no image") << true << QStringLiteral("kaputt.png");
        QTest::newRow("output folder vanished") << false << QStringLiteral("gone");
    }

    void unusableWatermarkOrFolderEndsTheRun() {
        QFETCH(bool, badWatermark);
        QFETCH(QString, messageNames);
        const QString base = badWatermark ? QStringLiteral("badmark") : QStringLiteral("nofolder");
        const QString input = makeFolder(base + QStringLiteral("/in"));
        BatchRequest request;
        request.files = makePhotos(input, {"a.png", "b.png"});
        request.outputFolder = badWatermark ? makeFolder(base + QStringLiteral("/out")) : dir_.filePath(base + QStringLiteral("/gone"));
        request.marks = {{watermarkFile_, std::nullopt, {}}};
        if (badWatermark) {
            request.marks[0].file = dir_.filePath(QStringLiteral("kaputt.png"));
            QFile file(request.marks[0].file);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no image");
        }
        const Recorded recorded = Run(request);
        QCOMPARE(recorded.end, RunEnd::Failed);
        QVERIFY2(recorded.message.contains(messageNames), qPrintable(recorded.message));
        // The folder is checked before any photograph is read.
        if (badWatermark)
            QCOMPARE(recorded.events.first(), QStringLiteral("started 1/2"));
        else
            QVERIFY(recorded.events.isEmpty());
        QVERIFY(!recorded.rows.join(QLatin1Char(',')).contains(QLatin1String(" ok")));
        QCOMPARE(batchtest::Entries(input), (QStringList{"a.png", "b.png"}));
        if (badWatermark)
            QVERIFY(batchtest::Entries(request.outputFolder).isEmpty());
    }

    // The same file name from two folders: the first in the list keeps it, whatever the
    // workers' timing, and every later one is refused naming the first.
    void sameNameFromTwoFoldersIsDecidedBeforeTheRun_data() {
        QTest::addColumn<bool>("continueAfterError");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("going on") << true << QStringList{"x.png ok", "x.png failed", "y.png ok", "x.png failed"};
        QTest::newRow("ending at the first error") << false << QStringList{"x.png ok", "x.png failed"};
    }

    void sameNameFromTwoFoldersIsDecidedBeforeTheRun() {
        QFETCH(bool, continueAfterError);
        QFETCH(QStringList, rows);
        const QString base = QStringLiteral("same-name-") + QString::number(continueAfterError);
        const QString first = makePhotos(makeFolder(base + QStringLiteral("/a")), {"x.png"}).first();
        BatchRequest request;
        request.files = QStringList{first} + makePhotos(makeFolder(base + QStringLiteral("/b")), {"x.png", "y.png"}) +
                        makePhotos(makeFolder(base + QStringLiteral("/c")), {"x.png"});
        request.outputFolder = makeFolder(base + QStringLiteral("/out"));
        request.marks = {{watermarkFile_, std::nullopt, settings_}};
        request.workers = 4;
        request.continueAfterError = continueAfterError;
        const Recorded recorded = Run(request);
        QCOMPARE(recorded.rows, rows);
        QCOMPARE(recorded.end, continueAfterError ? RunEnd::Completed : RunEnd::Failed);
        QStringList written = {QStringLiteral("x.png")};
        if (continueAfterError)
            written << QStringLiteral("y.png");
        QCOMPARE(batchtest::Entries(request.outputFolder), written);
        verifyWritten(first, QDir(request.outputFolder).filePath(QStringLiteral("x.png")));
        const QString expected = QStringLiteral("Fehler: gleicher Dateiname wie „%1“").arg(QDir::toNativeSeparators(first));
        QCOMPARE(StatusText(FileStatus::Failed, recorded.messages[1]), expected);
    }

    // A run killed with kill -9 leaves its temporary file; the next run into that folder
    // removes it once it is old, and leaves a fresh one (another run may be writing it).
    void leftoverTemporariesAreRemovedBeforeTheRun() {
        const QString output = makeFolder(QStringLiteral("leftover/out"));
        const QString stale = QDir(output).filePath(QStringLiteral(".bildsiegel-Killed1234.tmp"));
        const QString fresh = QDir(output).filePath(QStringLiteral(".bildsiegel-Writing123.tmp"));
        for (const QString& path : {stale, fresh}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("half a photo");
        }
        QFile file(stale);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        file.close();
        BatchRequest request;
        request.files = makePhotos(makeFolder(QStringLiteral("leftover/in")), {"a.png"});
        request.outputFolder = output;
        request.marks = {{watermarkFile_, std::nullopt, {}}};
        QCOMPARE(Run(request).rows, QStringList{"a.png ok"});
        QCOMPARE(batchtest::Entries(output), (QStringList{".bildsiegel-Writing123.tmp", "a.png"}));
    }

    // With several workers an error still leaves every written file with its "ok" row and
    // no "ok" row without its file; rows stay in list order.
    void errorWithSeveralWorkers() {
        const QString input = makeFolder(QStringLiteral("parallel/in"));
        const QString output = makeFolder(QStringLiteral("parallel/out"));
        BatchRequest request;
        request.files = makePhotos(input, {"a.png", "b.png", "c.png:garbage", "d.png", "e.png", "f.png", "g.png"});
        request.outputFolder = output;
        request.marks = {{watermarkFile_, std::nullopt, {}}};
        request.workers = 3;
        const Recorded recorded = Run(request);
        QCOMPARE(recorded.end, RunEnd::Failed);
        QVERIFY(recorded.message.contains(QLatin1String("c.png")));
        QVERIFY(recorded.rows.size() >= 3);
        QStringList written;
        for (int i = 0; i < recorded.rows.size(); ++i) {
            const QString name = recorded.rows[i].section(QLatin1Char(' '), 0, 0);
            QCOMPARE(name, QFileInfo(request.files[i]).fileName());
            if (recorded.rows[i].endsWith(QLatin1String(" ok")))
                written << name;
        }
        QCOMPARE(recorded.rows[2], QStringLiteral("c.png failed"));
        QCOMPARE(batchtest::Entries(output), written);
    }

    void startReturnsAtOnceAndRefusesASecondRun() {
        const QString input = makeFolder(QStringLiteral("start/in"));
        BatchRequest request;
        request.files = makePhotos(input, {"a.png"});
        request.outputFolder = makeFolder(QStringLiteral("start/out"));
        request.marks = {{watermarkFile_, std::nullopt, {}}};
        BatchRunner runner;
        int emitted = 0;
        connect(&runner, &BatchRunner::fileStarted, [&] { ++emitted; });
        connect(&runner, &BatchRunner::finished, [&] { ++emitted; });
        QVERIFY(runner.start(request));
        QCOMPARE(emitted, 0);
        QVERIFY(runner.isRunning());
        QVERIFY(!runner.start(request));
        // Delivered through the event loop, as the window receives them.
        QTRY_VERIFY(!runner.isRunning());
        QCOMPARE(emitted, 2);
        QVERIFY(runner.start(request));  // a later run starts afresh
        runner.waitForFinished();
        QVERIFY(!runner.isRunning());
    }

    void emptyListCompletes() {
        BatchRequest request;
        request.outputFolder = makeFolder(QStringLiteral("empty"));
        request.marks = {{watermarkFile_, std::nullopt, {}}};
        const Recorded recorded = Run(request);
        QCOMPARE(recorded.end, RunEnd::Completed);
        QVERIFY(recorded.events.isEmpty());
    }

    void statusTexts() {
        QCOMPARE(StatusText(FileStatus::Written, {}), QStringLiteral("ok"));
        QCOMPARE(StatusText(FileStatus::Skipped, {}), QStringLiteral("übersprungen, Datei vorhanden"));
        QCOMPARE(StatusText(FileStatus::Failed, QStringLiteral("„b.jpg“:\nkaputt")), QStringLiteral("Fehler: „b.jpg“: kaputt"));
        QVERIFY(StatusText(FileStatus::Failed, {}).startsWith(QLatin1String("Fehler: ")));
    }
};

QTEST_GUILESS_MAIN(BatchRunnerTest)
#include "BatchRunnerTest.moc"
