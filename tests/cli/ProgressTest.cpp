// The tool's progress line: the estimate and how it reads.

#include "cli/Progress.h"

#include <QtTest>

class CliProgressTest : public QObject {
    Q_OBJECT

private slots:
    void text_data() {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("expected");
        // With nothing done there is no rate to go by, and with everything done nothing remains;
        // both rows expect the bare count without an ETA.
        QTest::newRow("nothing finished: no estimate") << 0 << 480 << qint64(5000) << QStringLiteral("0/480");
        // 12 items in 1000 ms leave 468 to do at 12 per second, which is 39 000 ms, shown as 0:39.
        QTest::newRow("minutes and seconds") << 12 << 480 << qint64(1000) << QStringLiteral("12/480  ETA 0:39");
        QTest::newRow("rounded up, never 0:00 while work remains") << 479 << 480 << qint64(1000)
                                                                    << QStringLiteral("479/480  ETA 0:01");
        // 3601 items left at one per second take 3601 s, which is past an hour, so an hours field
        // appears: 1:00:01.
        QTest::newRow("hours") << 1 << 3602 << qint64(1000) << QStringLiteral("1/3602  ETA 1:00:01");
        QTest::newRow("all finished") << 480 << 480 << qint64(90000) << QStringLiteral("480/480");
    }

    void text() {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, expected);
        QCOMPARE(bildsiegel::cli::ProgressText(done, total, elapsedMs), expected);
    }
};

QTEST_GUILESS_MAIN(CliProgressTest)
#include "ProgressTest.moc"
