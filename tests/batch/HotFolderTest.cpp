// bildsiegel-cli --watch and --shard as a script and a cluster see them: a hot folder takes a
// photo only once it is whole, a restart redoes nothing, a signal leaves no temporary file,
// and shards run side by side write every photo exactly once.

#include "BatchFixtures.h"
#include "cli/HotFolder.h"
#include "cli/Shard.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// The settle time the tool is started with: short, so that the tests do not wait.
constexpr int kPollMs = 50;

std::unique_ptr<QProcess> StartCli(const QStringList& arguments, const QString& workingDirectory) {
    auto process = std::make_unique<QProcess>();
    process->setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BILDSIEGEL_WATCH_POLL_MS"), QString::number(kPollMs));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(BILDSIEGEL_CLI), arguments);
    return process;
}

// Reads standard output until it holds `count` lines or `timeoutMs` have passed.
QStringList ReadLines(QProcess& process, QByteArray& out, int count, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (out.count('\n') < count && clock.elapsed() < timeoutMs) {
        process.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed())));
        out += process.readAllStandardOutput();
    }
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QByteArray JpegBytes(int width, int height, int seed) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    batchtest::Gradient(width, height, seed).save(&buffer, "JPEG", 90);
    return jpeg;
}

}  // namespace

class HotFolderTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString watermark_;

    // A folder of its own below the test's, with `in` and `out` in it.
    QString workFolder(const QString& name) {
        const QString work = dir_.filePath(name);
        if (!QDir().mkpath(work + QStringLiteral("/in")) || !QDir().mkpath(work + QStringLiteral("/out")))
            return {};
        return work;
    }

private slots:
    void initTestCase() {
        qunsetenv("LANGUAGE");
        qputenv("LC_ALL", "C.UTF-8");
        QVERIFY(dir_.isValid());
        watermark_ = dir_.filePath(QStringLiteral("siegel.png"));
        QVERIFY(batchtest::Watermark().save(watermark_));
    }

    // The hash is part of how a cluster splits its photos: a change would make machines with
    // different versions take a photo twice or not at all.
    void shardsAreFixedByDefinition() {
        QCOMPARE(bildsiegel::cli::StableHash(""), 0xcbf29ce484222325ULL);
        QCOMPARE(bildsiegel::cli::StableHash("a"), 0xaf63dc4c8601ec8cULL);
        QCOMPARE(bildsiegel::cli::StableHash("foobar"), 0x85944171f73967e8ULL);
        // Bytes of the UTF-8 spelling, not of UTF-16 or the local 8-bit encoding.
        QCOMPARE(bildsiegel::cli::ShardOf(QStringLiteral("Früh/ä.jpg"), 1000),
                 int(bildsiegel::cli::StableHash(QStringLiteral("Früh/ä.jpg").toUtf8()) % 1000));

        const auto parsed = bildsiegel::cli::ParseShard(QStringLiteral("3/4"));
        QVERIFY(parsed && parsed->index == 3 && parsed->count == 4);
        for (const char* wrong : {"0/4", "5/4", "1/0", "4", "1/4/2", "-1/4", " 1/4", "a/b", "1/10000000"})
            QVERIFY2(!bildsiegel::cli::ParseShard(QString::fromLatin1(wrong)), wrong);
    }

    void temporaryNames() {
        for (const char* name : {"IMG_1.jpg.part", "IMG_1.JPG.PART", "x.jpg.tmp", "x.jpg.crdownload", ".IMG_1.jpg.Ab12Cd"})
            QVERIFY2(bildsiegel::cli::IsTemporaryName(QString::fromLatin1(name)), name);
        for (const char* name : {"IMG_1.jpg", "part.jpg", "tmp.png"})
            QVERIFY2(!bildsiegel::cli::IsTemporaryName(QString::fromLatin1(name)), name);
    }

    void refusedCalls_data() {
        QTest::addColumn<QStringList>("arguments");  // in a folder with in/, out/, in/sub/, a.jpg
        QTest::addColumn<QString>("complaint");
        QTest::newRow("output is the watched folder") << QStringList{"--watch", "in", "--output", "in"} << QStringLiteral("enthalten");
        QTest::newRow("output holds the watched folder") << QStringList{"--watch", "in/sub", "--output", "in"} << QStringLiteral("enthalten");
        QTest::newRow("photos as well") << QStringList{"--watch", "in", "--output", "out", "a.jpg"} << QStringLiteral("--watch");
        QTest::newRow("missing folder") << QStringList{"--watch", "nowhere", "--output", "out"} << QStringLiteral("nowhere");
        QTest::newRow("renaming outputs") << QStringList{"--watch", "in", "--output", "out", "--on-conflict", "rename"}
                                          << QStringLiteral("--on-conflict skip");
        QTest::newRow("shard 0") << QStringList{"--shard", "0/4", "--output", "out", "a.jpg"} << QStringLiteral("0/4");
        QTest::newRow("shard above count") << QStringList{"--shard", "5/4", "--output", "out", "a.jpg"} << QStringLiteral("5/4");
        QTest::newRow("shard without count") << QStringList{"--shard", "2", "--output", "out", "a.jpg"} << QStringLiteral("--shard");
    }

    void refusedCalls() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        const QString work = workFolder(QStringLiteral("refused"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/in/sub")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.jpg"), QStringLiteral("good"), 1));
        auto process = StartCli(QStringList{"--watermark", watermark_} + arguments, work);
        QVERIFY(process->waitForFinished(30000));
        QCOMPARE(process->exitCode(), 2);
        const QString err = QString::fromUtf8(process->readAllStandardError());
        QVERIFY2(err.contains(complaint), qPrintable(err));
        QCOMPARE(batchtest::Entries(work + QStringLiteral("/out")), QStringList());
    }

    // A photo still being written is left alone however long its size stays the same, a
    // partial download and a hidden file are never taken, and each is taken once whole. A
    // photo that fails gets its line and the watch goes on.
    void aPhotoIsTakenOnlyWhenWhole() {
        const QString work = workFolder(QStringLiteral("whole"));
        const QString in = work + QStringLiteral("/in");
        QVERIFY(batchtest::WritePhoto(in + QStringLiteral("/before.jpg"), QStringLiteral("good"), 1));
        QVERIFY(batchtest::WritePhoto(in + QStringLiteral("/bad.jpg"), QStringLiteral("garbage"), 1));
        auto process = StartCli({"--watermark", watermark_, "--output", "out", "--watch", "in"}, work);
        QByteArray out;
        QStringList first = ReadLines(*process, out, 2, 30000);
        QCOMPARE(first.size(), 2);
        first.sort();  // the two may arrive in separate batches
        QVERIFY2(first.at(0).startsWith(QLatin1String("bad.jpg\tFehler: ")), qPrintable(first.at(0)));
        QCOMPARE(first.at(1), QStringLiteral("before.jpg\tok"));

        const QByteArray jpeg = JpegBytes(300, 200, 2);
        QFile slow(in + QStringLiteral("/slow.jpg"));
        QVERIFY(slow.open(QIODevice::WriteOnly));
        QVERIFY(slow.write(jpeg.left(jpeg.size() / 2)) > 0 && slow.flush());
        QFile partial(in + QStringLiteral("/next.jpg.part"));
        QVERIFY(partial.open(QIODevice::WriteOnly) && partial.write(jpeg) == jpeg.size());
        partial.close();
        QFile hidden(in + QStringLiteral("/.hidden.jpg"));
        QVERIFY(hidden.open(QIODevice::WriteOnly) && hidden.write(jpeg) == jpeg.size());
        hidden.close();
        // Many settle times with no change in size, but the writer still holds the file.
        QCOMPARE(ReadLines(*process, out, 3, 20 * kPollMs).size(), 2);

        QVERIFY(slow.write(jpeg.mid(jpeg.size() / 2)) > 0);
        slow.close();
        QVERIFY(QFile::rename(in + QStringLiteral("/next.jpg.part"), in + QStringLiteral("/next.jpg")));
        QStringList lines = ReadLines(*process, out, 4, 30000).mid(2);
        lines.sort();
        QCOMPARE(lines, (QStringList{"next.jpg\tok", "slow.jpg\tok"}));
        QVERIFY(QImage(work + QStringLiteral("/out/slow.jpg")).size() == QSize(300, 200));

        ::kill(pid_t(process->processId()), SIGTERM);
        QVERIFY(process->waitForFinished(30000));
        QCOMPARE(process->exitCode(), 128 + SIGTERM);
        QCOMPARE(batchtest::Entries(work + QStringLiteral("/out")), (QStringList{"before.jpg", "next.jpg", "slow.jpg"}));
    }

    // The output folder is the state: a second start skips what the first one wrote, below
    // subfolders too, and takes only what is new. A signal while idle ends it as well.
    void aRestartRedoesNothing() {
        const QString work = workFolder(QStringLiteral("restart"));
        const QString in = work + QStringLiteral("/in");
        QVERIFY(QDir().mkpath(in + QStringLiteral("/day2")));
        for (const char* name : {"a.jpg", "b.png", "day2/c.jpg"})
            QVERIFY(batchtest::WritePhoto(in + QLatin1Char('/') + QLatin1String(name), QStringLiteral("good"), 3));
        const QStringList arguments{"--watermark", watermark_, "--output", "out", "--watch", "in", "--recursive"};

        auto first = StartCli(arguments, work);
        QByteArray out;
        QCOMPARE(ReadLines(*first, out, 3, 30000), (QStringList{"a.jpg\tok", "b.png\tok", "day2/c.jpg\tok"}));
        ::kill(pid_t(first->processId()), SIGINT);
        QVERIFY(first->waitForFinished(30000));
        QCOMPARE(first->exitCode(), 128 + SIGINT);
        const QDateTime written = QFileInfo(work + QStringLiteral("/out/a.jpg")).lastModified();

        QVERIFY(batchtest::WritePhoto(in + QStringLiteral("/day2/d.jpg"), QStringLiteral("good"), 4));
        auto second = StartCli(arguments, work);
        out.clear();
        QCOMPARE(ReadLines(*second, out, 4, 30000),
                 (QStringList{"a.jpg\tübersprungen, Datei vorhanden", "b.png\tübersprungen, Datei vorhanden",
                              "day2/c.jpg\tübersprungen, Datei vorhanden", "day2/d.jpg\tok"}));
        ::kill(pid_t(second->processId()), SIGTERM);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitCode(), 128 + SIGTERM);
        QCOMPARE(FilesBelow(work + QStringLiteral("/out")), (QStringList{"a.jpg", "b.png", "day2/c.jpg", "day2/d.jpg"}));
        QCOMPARE(QFileInfo(work + QStringLiteral("/out/a.jpg")).lastModified(), written);
    }

    // A signal in the middle of a batch: the photos under way are finished, no temporary
    // file stays behind, and the exit code tells which signal it was.
    void aSignalEndsTheWatchCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void aSignalEndsTheWatchCleanly() {
        QFETCH(int, signal);
        const QString work = workFolder(QStringLiteral("signal%1").arg(signal));
        QVERIFY(batchtest::Gradient(2400, 1600, 3).save(work + QStringLiteral("/big.jpg"), nullptr, 90));
        constexpr int kPhotos = 30;
        for (int i = 0; i < kPhotos; ++i)
            QVERIFY(::link(QFile::encodeName(work + QStringLiteral("/big.jpg")).constData(),
                           QFile::encodeName(work + QStringLiteral("/in/p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))).constData()) == 0);
        auto process = StartCli({"--watermark", watermark_, "--output", "out", "--watch", "in", "--jobs", "2"}, work);
        QByteArray out;
        QVERIFY2(!ReadLines(*process, out, 1, 60000).isEmpty(), "no photograph finished");
        ::kill(pid_t(process->processId()), signal);
        QVERIFY(process->waitForFinished(60000));
        out += process->readAllStandardOutput();
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 128 + signal);

        QStringList written;
        const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            QVERIFY2(line.endsWith(QLatin1String("\tok")), qPrintable(line));
            written << line.section(QLatin1Char('\t'), 0, 0);
        }
        QVERIFY2(lines.size() < kPhotos, "the batch ended before the signal: make the photographs larger");
        QCOMPARE(batchtest::Entries(work + QStringLiteral("/out")), written);
    }

    // Four shards side by side over one tree and one output folder: every photo written
    // once, none skipped for a name another shard took, none left out.
    void fourShardsWriteEveryPhotoOnce() {
        const QString work = workFolder(QStringLiteral("shards"));
        QStringList all;
        for (int folder = 0; folder < 10; ++folder)
            for (int photo = 0; photo < 20; ++photo)
                all << QStringLiteral("f%1/p%2.jpg").arg(folder).arg(photo, 2, 10, QLatin1Char('0'));
        const QByteArray jpeg = JpegBytes(16, 12, 1);
        for (const QString& name : all) {
            QVERIFY(QDir().mkpath(QFileInfo(work + QStringLiteral("/in/") + name).path()));
            QFile file(work + QStringLiteral("/in/") + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
        }
        all.sort();

        std::vector<std::unique_ptr<QProcess>> shards;
        for (int k = 1; k <= 4; ++k)
            shards.push_back(StartCli({"--watermark", watermark_, "--output", "out", "--recursive", "--jobs", "1",
                                       "--shard", QStringLiteral("%1/4").arg(k), "in"},
                                      work));
        QStringList taken;
        for (const auto& shard : shards) {
            QVERIFY(shard->waitForFinished(120000));
            QCOMPARE(shard->exitCode(), 0);
            const QStringList lines = QString::fromUtf8(shard->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY2(lines.size() > 20, "a shard far from a quarter: the hash spreads badly");
            for (const QString& line : lines) {
                QVERIFY2(line.endsWith(QLatin1String("\tok")), qPrintable(line));
                taken << line.section(QLatin1Char('\t'), 0, 0);
            }
        }
        taken.sort();
        QCOMPARE(taken, all);
        QCOMPARE(FilesBelow(work + QStringLiteral("/out")), all);
    }
};

QTEST_GUILESS_MAIN(HotFolderTest)
#include "HotFolderTest.moc"
