// The watermark list: entries, entry -> file, the default watermark, and the example
// files the build puts beside the program.

#include "preview/PreviewRequest.h"
#include "preview/WatermarkSource.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace bildsiegel;
using Kind = WatermarkSourceChoice::Kind;
// Registers Kind with Qt's metatype system so that addColumn<Kind> and QFETCH(Kind, ...) in
// choiceForEntry can store and return it.
Q_DECLARE_METATYPE(bildsiegel::WatermarkSourceChoice::Kind)

class WatermarkSourceTest : public QObject {
    Q_OBJECT
private slots:
    void entries() {
        const QStringList entries = WatermarkSourceEntries();
        // Index 0 is the own-file entry and indices 1 to 10 are the examples. Index 11, which
        // choiceForEntry_data maps to UseText, makes twelve.
        QCOMPARE(entries.size(), 12);
        QCOMPARE(entries.at(0), QStringLiteral("Auswahl einer eigenen Datei..."));
        QCOMPARE(entries.at(1), QStringLiteral("Beispiel 1"));
        QCOMPARE(entries.at(10), QStringLiteral("Beispiel 10"));
    }

    // Each row maps a list index and a program folder to the expected kind and path. The path is
    // empty for every kind except UseFile.
    void choiceForEntry_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("own file") << 0 << "/opt/bs/" << Kind::OpenDialog << "";
        QTest::newRow("example 1") << 1 << "/opt/bs/" << Kind::UseFile << "/opt/bs/Bildsiegel1.png";
        // The folder has no trailing slash, yet the expected path has exactly one separator before
        // the file name.
        QTest::newRow("example 9, no separator") << 9 << "/opt/bs" << Kind::UseFile << "/opt/bs/Bildsiegel9.png";
        // Example 10 is named "Bildsiegel10", not a zero-padded form.
        QTest::newRow("example 10, no leading zero") << 10 << "/opt/bs/" << Kind::UseFile << "/opt/bs/Bildsiegel10.png";
        QTest::newRow("text") << 11 << "/opt/bs/" << Kind::UseText << "";
        // Index 12 is one past the last entry, and -1 is the index with no selection. Both must
        // give Nothing rather than a file path.
        QTest::newRow("past the list") << 12 << "/opt/bs/" << Kind::Nothing << "";
        QTest::newRow("nothing selected") << -1 << "/opt/bs/" << Kind::Nothing << "";
    }
    void choiceForEntry() {
        QFETCH(int, index);
        QFETCH(QString, programDir);
        QFETCH(Kind, kind);
        QFETCH(QString, path);
        const WatermarkSourceChoice choice = ChoiceForEntry(index, programDir);
        QCOMPARE(choice.kind, kind);
        QCOMPARE(choice.path, path);
    }

    // While nothing is chosen the preview uses example 1, the entry the list shows.
    void defaultIsTheFirstExample() {
        // The default is exactly example 1's path. EffectiveWatermarkPath returns a non-empty
        // chosen path unchanged and falls back to the default only for an empty one.
        QCOMPARE(DefaultWatermarkPath("/opt/bs/"), ChoiceForEntry(1, "/opt/bs/").path);
        QCOMPARE(EffectiveWatermarkPath({}, "/opt/bs/"), QStringLiteral("/opt/bs/Bildsiegel1.png"));
        QCOMPARE(EffectiveWatermarkPath("/home/u/logo.png", "/opt/bs/"), QStringLiteral("/home/u/logo.png"));
    }

    void examplesBesideTheProgramFirstThenInstalled() {
        // Builds root/bin and root/share/bildsiegel: the program folder and an installed data
        // folder at ../share/bildsiegel from it.
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        const QString share = root.filePath(QStringLiteral("share/bildsiegel"));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(share));
        QCOMPARE(ExampleWatermarkFolder(bin), bin);  // in neither: where it was looked for first
        QVERIFY(QFile(share + QStringLiteral("/Bildsiegel1.png")).open(QIODevice::WriteOnly));
        // Only the share folder holds example 1, so the default points there.
        QCOMPARE(DefaultWatermarkPath(bin), share + QStringLiteral("/Bildsiegel1.png"));
        // Bildsiegel10.png exists nowhere, yet it is placed in the share folder. The folder is
        // chosen once for all examples, not per file. The trailing slash on bin makes no
        // difference.
        QCOMPARE(ExampleWatermarkPath(bin + QLatin1Char('/'), 10), share + QStringLiteral("/Bildsiegel10.png"));
        QVERIFY(QFile(bin + QStringLiteral("/Bildsiegel1.png")).open(QIODevice::WriteOnly));
        // With example 1 in both folders, the one beside the program wins.
        QCOMPARE(DefaultWatermarkPath(bin), bin + QStringLiteral("/Bildsiegel1.png"));
    }

    // In the expected values, reload is the OR of both requests. The photo is the newer one's when
    // it is non-empty, otherwise the waiting one's.
    void supersede_data() {
        QTest::addColumn<bool>("waitingReload");
        QTest::addColumn<QString>("waitingPhoto");
        QTest::addColumn<bool>("newerReload");
        QTest::addColumn<QString>("newerPhoto");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<QString>("photo");
        QTest::newRow("plain after plain") << false << "" << false << "" << false << "";
        QTest::newRow("plain after reload keeps the reload") << true << "a.jpg" << false << "" << true << "a.jpg";
        QTest::newRow("newer photo wins") << true << "a.jpg" << false << "b.jpg" << true << "b.jpg";
        QTest::newRow("reload after reload") << true << "a.jpg" << true << "b.jpg" << true << "b.jpg";
        QTest::newRow("reload after plain") << false << "" << true << "b.jpg" << true << "b.jpg";
    }
    void supersede() {
        QFETCH(bool, waitingReload);
        QFETCH(QString, waitingPhoto);
        QFETCH(bool, newerReload);
        QFETCH(QString, newerPhoto);
        QFETCH(bool, reload);
        QFETCH(QString, photo);
        PreviewRequest waiting, newer;
        // Gives each request one mark so marks[0] can be set and compared.
        waiting.marks.resize(1);
        newer.marks.resize(1);
        waiting.reload = waitingReload;
        waiting.photoPath = waitingPhoto;
        waiting.marks[0].settings.visibility = 10;
        newer.reload = newerReload;
        newer.photoPath = newerPhoto;
        newer.marks[0].settings.visibility = 20;
        // photoCount is set only on the newer request, so reading 7 from the merged request shows
        // it comes from there.
        newer.photoCount = 7;
        const PreviewRequest merged = Supersede(waiting, newer);
        QCOMPARE(merged.reload, reload);
        QCOMPARE(merged.photoPath, photo);
        // In every row the mark settings come from the newer request (20), never from the waiting
        // one (10).
        QCOMPARE(merged.marks[0].settings.visibility, 20);
        QCOMPARE(merged.photoCount, 7);
    }

    // The build draws the ten examples beside the program: PNG with alpha, each its own
    // picture, with see-through and partly see-through pixels.
    void examplesBesideTheProgram() {
        // Holds SHA-256 digests of the file bytes. A final size of 10 shows no two examples are
        // byte-identical.
        QSet<QByteArray> distinct;
        int withPartialAlpha = 0;
        for (int n = 1; n <= 10; ++n) {
            // EXAMPLES_DIR must expand to a string literal for QStringLiteral. The examples are
            // looked up there by the same entry mapping the list uses.
            const QString path = ChoiceForEntry(n, QStringLiteral(EXAMPLES_DIR)).path;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QByteArray bytes = file.readAll();
            // The eight-byte PNG file signature.
            QVERIFY2(bytes.startsWith("\x89PNG\r\n\x1a\n"), qPrintable(path));
            distinct.insert(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
            const QImage image = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
            QVERIFY(image.hasAlphaChannel());
            QVERIFY2(image.width() >= 400 && image.height() >= 300, qPrintable(path));
            int transparent = 0, partial = 0;
            for (int y = 0; y < image.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int a = qAlpha(line[x]);
                    transparent += a == 0;
                    partial += a > 0 && a < 255;
                }
            }
            // Every example must contain at least one fully transparent pixel.
            QVERIFY2(transparent > 0, qPrintable(path));
            // An example counts only with more than 1000 partly see-through pixels. Five of the
            // ten must reach that.
            withPartialAlpha += partial > 1000;
        }
        QCOMPARE(distinct.size(), 10);
        QVERIFY(withPartialAlpha >= 5);
    }
};

QTEST_GUILESS_MAIN(WatermarkSourceTest)
#include "WatermarkSourceTest.moc"
