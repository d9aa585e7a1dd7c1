// bildsiegel-cli as a script sees it: exit codes, one line per photograph, "--".

#include "BatchFixtures.h"

#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one run; exitCode stays -1 when RunCli gives up, so every QCOMPARE on the exit code
// fails for a timeout or a crash instead of matching a real code.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the binary whose path BILDSIEGEL_CLI gives, in the given folder, and reads both streams
// only after it has ended, decoded as UTF-8.
Outcome RunCli(const QStringList& arguments, const QString& workingDirectory) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(BILDSIEGEL_CLI), arguments);
    // A run that is still going after 60 seconds, or that ended by a crash or a signal not handled
    // as an exit, yields the default Outcome with exitCode -1.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

class CliTest : public QObject {
    Q_OBJECT

private:
    // Shared by every slot: it holds siegel.png and one subfolder per test or data row, so no two
    // runs see each other's files.
    QTemporaryDir dir_;

private slots:
    // Runs once before any other slot; the later tests copy siegel.png or pass its absolute path.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(batchtest::Watermark().save(dir_.filePath(QStringLiteral("siegel.png"))));
    }

    // Each row creates its photos, runs the tool once, and checks the exit code, the lines on
    // standard output and the output folder afterwards.
    void calls_data() {
        QTest::addColumn<QStringList>("photos");     // made in the working folder: name[:garbage]
        QTest::addColumn<QStringList>("arguments");  // "OUT" is the output folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutLines");    // exact, for exit codes 0 and 1
        QTest::addColumn<QStringList>("written");    // the output folder afterwards

        // Common prefix for most rows; calls() puts the real output folder in place of the token
        // "OUT".
        const QStringList wm{"--watermark", "siegel.png", "--output", "OUT"};
        QTest::newRow("two photos") << QStringList{"a.png", "b.jpg"} << wm + QStringList{"a.png", "b.jpg"} << 0
                                    << QStringLiteral("a.png\tok\nb.jpg\tok\n") << QStringList{"a.png", "b.jpg"};
        QTest::newRow("all settings, one job")
            << QStringList{"a.png"}
            << wm + QStringList{"--position", "bottom-right", "--visibility=255", "--no-fit", "--shadow", "--jobs", "1", "a.png"}
            << 0 << QStringLiteral("a.png\tok\n") << QStringList{"a.png"};
        // "a.png:garbage" writes a.png with broken content; stdoutLines is empty because the error
        // text varies, so calls() checks these lines by prefix instead.
        QTest::newRow("a failure goes on and exits 1")
            << QStringList{"a.png:garbage", "b.png"} << wm + QStringList{"a.png", "b.png"} << 1
            << QString() << QStringList{"b.png"};
        // The expected order puts "--y.png" before "-x.png" because '-' sorts before 'x'.
        QTest::newRow("names after -- are photos")
            << QStringList{"-x.png", "--y.png"} << wm + QStringList{"--", "-x.png", "--y.png"} << 0
            << QStringLiteral("-x.png\tok\n--y.png\tok\n") << QStringList{"--y.png", "-x.png"};
        // In a result line a tab in the name is printed as backslash-t and a line break as
        // backslash-n, so the tab before "ok" stays the only separator; on disk the output keeps
        // the real name.
        QTest::newRow("tab and line break in names stay one line each")
            << QStringList{"a\tb.png", "c\nd.png"} << wm + QStringList{"a\tb.png", "c\nd.png"} << 0
            << QStringLiteral("a\\tb.png\tok\nc\\nd.png\tok\n") << QStringList{"a\tb.png", "c\nd.png"};
        // Without "--" a leading dash makes the name an option, so the call is refused with code 2
        // and nothing is written.
        QTest::newRow("dash name without --") << QStringList{"-x.png"} << wm + QStringList{"-x.png"} << 2 << QString()
                                              << QStringList{};
        QTest::newRow("no photo") << QStringList{} << wm << 2 << QString() << QStringList{};
        QTest::newRow("no output") << QStringList{"a.png"} << QStringList{"--watermark", "siegel.png", "a.png"} << 2
                                   << QString() << QStringList{};
        QTest::newRow("output folder missing")
            << QStringList{"a.png"} << QStringList{"--watermark", "siegel.png", "--output", "nirgends", "a.png"} << 2
            << QString() << QStringList{};
        QTest::newRow("visibility out of range") << QStringList{"a.png"} << wm + QStringList{"--visibility", "256", "a.png"}
                                                 << 2 << QString() << QStringList{};
        QTest::newRow("unknown position") << QStringList{"a.png"} << wm + QStringList{"--position", "middle", "a.png"} << 2
                                          << QString() << QStringList{};
        QTest::newRow("fit and no-fit") << QStringList{"a.png"} << wm + QStringList{"--fit", "--no-fit", "a.png"} << 2
                                        << QString() << QStringList{};
        QTest::newRow("jobs zero") << QStringList{"a.png"} << wm + QStringList{"--jobs", "0", "a.png"} << 2 << QString()
                                   << QStringList{};
        // The last argument is "--output" with no value after it; this row has no wm prefix at
        // all.
        QTest::newRow("value missing at the end") << QStringList{"a.png"} << QStringList{"a.png", "--output"} << 2
                                                  << QString() << QStringList{};
        QTest::newRow("unknown option") << QStringList{"a.png"} << wm + QStringList{"--fast", "a.png"} << 2 << QString()
                                        << QStringList{};
    }

    // Builds a separate working folder for each row, named after its data tag, e.g. "two photos"
    // becomes "two_photos".
    void calls() {
        QFETCH(QStringList, photos);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutLines);
        QFETCH(QStringList, written);

        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString work = dir_.filePath(tag);
        const QString output = work + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(output));
        // A copy of the watermark sits in the working folder so the relative name "siegel.png" in
        // wm resolves there.
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("siegel.png")), work + QStringLiteral("/siegel.png")));
        // Starts at 1 and goes up by one per photo, so two photos in one row never have the same
        // content.
        int seed = 1;
        // The part before ':' is the file name and the part after it is the content kind; with no
        // ':' the photo is "good".
        for (const QString& entry : photos)
            QVERIFY(batchtest::WritePhoto(work + QLatin1Char('/') + entry.section(QLatin1Char(':'), 0, 0),
                                          entry.contains(QLatin1Char(':')) ? entry.section(QLatin1Char(':'), 1) : QStringLiteral("good"),
                                          seed++));
        // The pattern is anchored, so only an argument that is exactly "OUT" is replaced, not a
        // name that contains it.
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), output);

        const Outcome outcome = RunCli(arguments, work);
        QCOMPARE(outcome.exitCode, exitCode);
        // Exit code 2 means a refused call: nothing on standard output, and the usage text on
        // standard error.
        if (exitCode == 2) {
            QVERIFY(outcome.out.isEmpty());
            QVERIFY(outcome.err.contains(QLatin1String("Aufruf: bildsiegel-cli")));
        } else if (!stdoutLines.isEmpty()) {
            QCOMPARE(outcome.out, stdoutLines);
        }
        // Lines come in argument order here: the broken a.png is checked only up to "Fehler: ",
        // then b.png must still be processed.
        if (exitCode == 1) {
            const QStringList lines = outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), photos.size());
            QVERIFY(lines[0].startsWith(QLatin1String("a.png\tFehler: ")));
            QCOMPARE(lines[1], QStringLiteral("b.png\tok"));
        }
        // For refused calls this list is empty, so a refused call must not leave even a partial
        // file.
        QCOMPARE(batchtest::Entries(output), written);
    }

    // A second run over the same output finds a.png already there, reports a skip line and still
    // exits 0.
    void secondCallSkips() {
        const QString work = dir_.filePath(QStringLiteral("again"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        const QStringList arguments{"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "a.png"};
        QCOMPARE(RunCli(arguments, work).exitCode, 0);
        const Outcome second = RunCli(arguments, work);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.out, QStringLiteral("a.png\tübersprungen, Datei vorhanden\n"));
    }

    // No --watermark is given, yet the run must succeed and write a normal result line.
    void defaultWatermarkIsTheFirstExample() {
        const QString work = dir_.filePath(QStringLiteral("example"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        const Outcome outcome = RunCli({"--output", "out", "a.png"}, work);
        QCOMPARE(outcome.out, QStringLiteral("a.png\tok\n"));
        QCOMPARE(outcome.exitCode, 0);
    }

    // Writes a JPEG whose Exif segment cannot be parsed, and expects the photo to be processed
    // anyway, with a note on standard error naming the file.
    void metadataThatCannotBeCarriedOverIsNoted() {
        const QString work = dir_.filePath(QStringLiteral("metadata"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(batchtest::Gradient(40, 30, 1).save(&buffer, "JPEG", 95));
        // An Exif block whose first directory lies far outside it: exiv2 refuses to read it.
        const QByteArray exif = QByteArray("Exif\0\0MM\0*", 10) + QByteArray(200, '\xFF');
        // The big-endian length counts its own two bytes plus the payload: 10 + 200 = 210 bytes of
        // Exif give 212, sent as 0x00 then 0xD4.
        QByteArray segment("\xFF\xE1", 2);
        segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
        QFile file(work + QStringLiteral("/a.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first two bytes are the JPEG start-of-image marker, so the inserted segment becomes
        // the first one after it.
        file.write(jpeg.left(2) + segment + jpeg.mid(2));
        file.close();

        const Outcome outcome =
            RunCli({"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "a.jpg"}, work);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QStringLiteral("a.jpg\tok\n"));
        QVERIFY2(outcome.err.contains(QLatin1String("Hinweis")) && outcome.err.contains(QLatin1String("a.jpg")),
                 qPrintable(outcome.err));
    }

    // Unlike a refused call, --help prints the usage to standard output, leaves standard error
    // empty and exits 0.
    void help() {
        const Outcome outcome = RunCli({QStringLiteral("--help")}, dir_.path());
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(outcome.out.startsWith(QLatin1String("Aufruf: bildsiegel-cli --output ORDNER")));
        QVERIFY(outcome.err.isEmpty());
    }

    // Two different photos named x.png in different folders: the first one is written, the later
    // one fails with a message naming the earlier one's full path, and the run exits 1.
    void sameNameTwiceFailsTheLaterOne() {
        const QString work = dir_.filePath(QStringLiteral("same"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/a")));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/b")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a/x.png"), QStringLiteral("good"), 1));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/b/x.png"), QStringLiteral("good"), 2));
        const Outcome outcome = RunCli(
            {"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "a/x.png", "b/x.png"}, work);
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.out, QStringLiteral("x.png\tok\nx.png\tFehler: gleicher Dateiname wie „%1/a/x.png“\n").arg(work));
    }

    // The lines are the report: when they cannot be written, the call fails and says so.
    void aFullStandardOutputFails() {
        // Writes to /dev/full fail because the device reports it is full; systems without it skip
        // the test.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        const QString work = dir_.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        QProcess process;
        process.setWorkingDirectory(work);
        // Only standard output goes to /dev/full; standard error stays readable to check the
        // message.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(BILDSIEGEL_CLI),
                      {"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "a.png"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("Ergebnisliste")) && err.contains(QStringLiteral("Datenträger ist voll")),
                 qPrintable(err));
    }

    // Ctrl+C and SIGTERM cancel: the photographs under way are finished, no more are
    // started, every finished one has its line, nothing half-written stays behind.
    void aSignalCancelsCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void aSignalCancelsCleanly() {
        QFETCH(int, signal);
        // A separate folder for each signal number keeps the two rows from sharing output.
        const QString work = dir_.filePath(QStringLiteral("signal%1").arg(signal));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        // One large photo makes each job slow enough for the signal to arrive while work is still
        // under way.
        QVERIFY(batchtest::Gradient(2400, 1600, 3).save(work + QStringLiteral("/big.jpg"), nullptr, 90));
        QStringList arguments{"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "--jobs", "2"};
        constexpr int kPhotos = 40;
        for (int i = 0; i < kPhotos; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            // Forty links to the one file, named with two digits, e.g. i = 7 gives "p07.jpg"; the
            // relative target resolves inside the working folder.
            QVERIFY(QFile::link(QStringLiteral("big.jpg"), work + QLatin1Char('/') + name));
            arguments << name;
        }
        QProcess process;
        process.setWorkingDirectory(work);
        process.start(QStringLiteral(BILDSIEGEL_CLI), arguments);
        QVERIFY(process.waitForStarted());
        QByteArray out;
        // Waits for at least one complete line, so the signal comes only after one photo has
        // finished.
        while (!out.contains('\n') && process.waitForReadyRead(60000))
            out += process.readAllStandardOutput();
        QVERIFY2(out.contains('\n'), "no photograph finished");
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(60000));
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // A handled signal ends the run normally with 128 plus the signal number, e.g. 130 for
        // SIGINT (2) and 143 for SIGTERM (15).
        QCOMPARE(process.exitCode(), 128 + signal);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QLatin1String("Verarbeitung abgebrochen")));

        // Every reported line must be "ok", and the names collected here must be exactly the files
        // in the output folder.
        QStringList written;
        const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            QVERIFY2(line.endsWith(QLatin1String("\tok")), qPrintable(line));
            written << line.section(QLatin1Char('\t'), 0, 0);
        }
        // If all 40 had finished, the signal arrived after the run and the checks above would
        // prove nothing.
        QVERIFY2(lines.size() < kPhotos, "the run ended before the signal: make the photographs larger");
        QCOMPARE(batchtest::Entries(work + QStringLiteral("/out")), written);  // no temporary file either
    }

    // A watermark that cannot be read fails the run with code 1, not 2; standard error names the
    // file and nothing is written.
    void unreadableWatermarkFails() {
        const QString work = dir_.filePath(QStringLiteral("badmark"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        const Outcome outcome = RunCli({"--watermark", "fehlt.png", "--output", "out", "a.png"}, work);
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.err.contains(QLatin1String("fehlt.png")), qPrintable(outcome.err));
        QVERIFY(batchtest::Entries(work + QStringLiteral("/out")).isEmpty());
    }
};

// Uses a QCoreApplication without a GUI, then runs every private slot in order of declaration.
QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
