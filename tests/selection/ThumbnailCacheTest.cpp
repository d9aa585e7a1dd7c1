// The shared thumbnail cache: names other programs find, stamps that keep a changed photo
// from showing its old thumbnail, and the loader filling and mending the cache.

#include "selection/ThumbnailCache.h"
#include "selection/ThumbnailLoader.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using bildsiegel::selection::PhotoStamp;
using bildsiegel::selection::ThumbnailCache;
using bildsiegel::selection::ThumbnailLoader;

namespace {

// A uniform colour lets a single thumbnail pixel tell which version of the photo it came from.
QImage Photo(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

int ModeOf(const QString& path) {
    struct stat info {};
    // Returns the permission bits from POSIX stat, or -1 when the file cannot be stat'ed.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

}  // namespace

class ThumbnailCacheTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole class. XDG_CACHE_HOME points into it, so every cache and
    // loader in these tests write there.
    QTemporaryDir dir_;

    QString root() const { return dir_.filePath(QStringLiteral("cache/thumbnails")); }

    // Asks a fresh loader (which reads XDG_CACHE_HOME) for one thumbnail.
    QImage Load(const QString& path, QSize bounds = {130, 130}) {
        // A fresh loader per call picks up the environment set in initTestCase. The image is the
        // signal's second argument; after 10 seconds without a signal a null image is returned.
        ThumbnailLoader loader;
        QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
        loader.setWanted({path}, bounds);
        if (!ready.wait(10000))
            return {};
        return ready.at(0).at(1).value<QImage>();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // initTestCase runs before every other slot, so no cache root is computed before the
        // variable is set.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("cache"))));
        QCOMPARE(ThumbnailCache::DefaultRoot(), root());
    }

    void namesMatchOtherPrograms_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("uri");
        QTest::newRow("plain") << QStringLiteral("/home/jens/photos/me.png") << QByteArray("file:///home/jens/photos/me.png");
        // Paths become percent-encoded UTF-8: the space becomes %20 and Ä becomes %C3%84.
        QTest::newRow("space and umlaut") << QStringLiteral("/home/a b/Ä.jpg") << QByteArray("file:///home/a%20b/%C3%84.jpg");
        QTest::newRow("reserved characters escaped")
            << QStringLiteral("/x/100%#?;[]\"<>^`{|}\\.jpg")
            << QByteArray("file:///x/100%25%23%3F%3B%5B%5D%22%3C%3E%5E%60%7B%7C%7D%5C.jpg");
        QTest::newRow("characters GLib keeps") << QStringLiteral("/x/!$&'()*+,-.:=@_~.jpg")
                                               << QByteArray("file:///x/!$&'()*+,-.:=@_~.jpg");
        // "." and ".." segments are resolved before encoding, so the two spellings of one file
        // share a thumbnail.
        QTest::newRow("dot segments cleaned") << QStringLiteral("/x/./y/../z.jpg") << QByteArray("file:///x/z.jpg");
    }

    void namesMatchOtherPrograms() {
        QFETCH(QString, path);
        QFETCH(QByteArray, uri);
        QCOMPARE(ThumbnailCache::FileUri(path), uri);
    }

    void fileNameIsTheUrisMd5() {
        // The standard's own example.
        const ThumbnailCache cache(QStringLiteral("/c"));
        const PhotoStamp stamp{QStringLiteral("file:///home/jens/photos/me.png"), 0, 0};
        // Size 128 maps to the "normal" folder and 256 to "large". The file name is the same for
        // both, since it depends only on the URI.
        QCOMPARE(cache.pathFor(stamp, 128), QStringLiteral("/c/normal/c6ee772d9e49320e97ec29a7eb5b1697.png"));
        QCOMPARE(cache.pathFor(stamp, 256), QStringLiteral("/c/large/c6ee772d9e49320e97ec29a7eb5b1697.png"));
    }

    void flavours_data() {
        QTest::addColumn<QSize>("bounds");
        QTest::addColumn<int>("flavour");
        QTest::newRow("small") << QSize(64, 64) << 128;
        // The grid's 130 still maps to 128, and anything beyond the largest size is capped at
        // 1024.
        QTest::newRow("the grid's size") << QSize(130, 130) << 128;
        QTest::newRow("larger") << QSize(200, 150) << 256;
        QTest::newRow("x-large") << QSize(300, 512) << 512;
        QTest::newRow("beyond the largest") << QSize(2000, 2000) << 1024;
    }

    void flavours() {
        QFETCH(QSize, bounds);
        QFETCH(int, flavour);
        QCOMPARE(ThumbnailCache::FlavourFor(bounds), flavour);
    }

    void writtenAsTheStandardAsks() {
        const ThumbnailCache cache(root());
        const PhotoStamp stamp{QStringLiteral("file:///p/a.jpg"), 1700000000, 12345};
        // Scaled to fit 128: 400 * 128 / 600 = 85.33, stored as 85.
        QVERIFY(cache.write(stamp, Photo(600, 400, qRgb(200, 10, 10)), 128));

        const QString path = cache.pathFor(stamp, 128);
        const QImage stored(path, "png");
        // The stamp is kept as PNG text: the URI, the modification time in seconds and the file
        // size, as decimal strings.
        QCOMPARE(stored.text(QStringLiteral("Thumb::URI")), stamp.uri);
        QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QStringLiteral("1700000000"));
        QCOMPARE(stored.text(QStringLiteral("Thumb::Size")), QStringLiteral("12345"));
        QCOMPARE(stored.size(), QSize(128, 85));
        // The thumbnail is readable only by its owner (0600), and the folders above it are 0700.
        QCOMPARE(ModeOf(path), 0600);
        QCOMPARE(ModeOf(root()), 0700);
        QCOMPARE(ModeOf(root() + QStringLiteral("/normal")), 0700);
        // No temporary file left beside it.
        QCOMPARE(QDir(root() + QStringLiteral("/normal")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});

        // A normal thumbnail serves bounds of 130 x 130 but not 200 x 200.
        QCOMPARE(cache.read(stamp, {130, 130}).size(), QSize(128, 85));
        QVERIFY(cache.read(stamp, {200, 200}).isNull());  // a normal one is too small for that
    }

    void staleOrCorruptIsIgnored_data() {
        QTest::addColumn<qint64>("mtime");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("fileBytes");  // replaces the written file when given
        QTest::newRow("current") << qint64(100) << qint64(7) << QByteArray();
        QTest::newRow("photo changed since") << qint64(101) << qint64(7) << QByteArray();
        QTest::newRow("photo of another size") << qint64(100) << qint64(8) << QByteArray();
        QTest::newRow("corrupt file") << qint64(100) << qint64(7) << QByteArray("\x89PNG\r\n\x1a\n garbage");
        QTest::newRow("empty file") << qint64(100) << qint64(7) << QByteArray("");
    }

    void staleOrCorruptIsIgnored() {
        QFETCH(qint64, mtime);
        QFETCH(qint64, size);
        QFETCH(QByteArray, fileBytes);
        // The data tag becomes the subfolder, so each row writes into its own cache root.
        const ThumbnailCache cache(dir_.filePath(QStringLiteral("stale/") + QString::fromLatin1(QTest::currentDataTag())));
        const PhotoStamp written{QStringLiteral("file:///p/b.jpg"), 100, 7};
        QVERIFY(cache.write(written, Photo(300, 200, qRgb(1, 2, 3)), 256));
        // A default QByteArray is null, while QByteArray("") is not. So the "empty file" row
        // truncates the thumbnail to zero bytes, and the two stamp rows leave it untouched.
        if (!fileBytes.isNull()) {
            QFile file(cache.pathFor(written, 256));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(fileBytes);
        }
        const bool current = QByteArray(QTest::currentDataTag()) == "current";
        // A large thumbnail serves the grid's size too.
        QCOMPARE(cache.read({written.uri, mtime, size}, {130, 130}).isNull(), !current);
    }

    void noThumbnailsOfTheCacheItself() {
        const ThumbnailCache cache(root());
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/normal")));
        const QString inside = root() + QStringLiteral("/normal/x.png");
        QVERIFY(Photo(10, 10, 0).save(inside));
        // stampOf gives no stamp for a file inside the cache root, nor for a file that does not
        // exist.
        QVERIFY(!cache.stampOf(inside));
        QVERIFY(!cache.stampOf(dir_.filePath(QStringLiteral("missing.png"))));
    }

    void loaderFillsAndMendsTheCache() {
        const QString photo = dir_.filePath(QStringLiteral("photos/c.png"));
        QVERIFY(QDir().mkpath(QFileInfo(photo).path()));
        QVERIFY(Photo(900, 600, qRgb(0, 0, 250)).save(photo));
        const ThumbnailCache cache(root());
        const auto stamp = cache.stampOf(photo);
        QVERIFY(stamp);
        const QString cached = cache.pathFor(*stamp, 128);

        QImage thumbnail = Load(photo);
        // 900 x 600 scaled into 130 x 130 gives 130 x (600 * 130 / 900 = 86.67), so 86.
        QCOMPARE(thumbnail.size(), QSize(130, 86));  // made from the photograph at the grid's size
        QVERIFY(QFileInfo::exists(cached));
        QCOMPARE(cache.read(*stamp, {130, 130}).pixel(5, 5), qRgb(0, 0, 250));

        // A changed photograph replaces its stale thumbnail.
        QVERIFY(Photo(900, 600, qRgb(250, 0, 0)).save(photo));
        // Moves the modification time 60 seconds forward, so the stamp changes even if both saves
        // fell in the same second.
        QFile(photo).setFileTime(QDateTime::fromSecsSinceEpoch(stamp->mtime + 60), QFileDevice::FileModificationTime);
        thumbnail = Load(photo);
        QCOMPARE(thumbnail.pixel(5, 5), qRgb(250, 0, 0));
        const auto changed = cache.stampOf(photo);
        QCOMPARE(cache.read(*changed, {130, 130}).pixel(5, 5), qRgb(250, 0, 0));

        // A corrupt one too.
        QFile file(cached);
        // Overwrites the cached thumbnail with six bytes that are not a PNG.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("broken") == 6);
        file.close();
        QVERIFY(cache.read(*changed, {130, 130}).isNull());
        // The loader finds the cached file unreadable, remakes the thumbnail from the photo, and
        // writes it back.
        QCOMPARE(Load(photo).pixel(5, 5), qRgb(250, 0, 0));
        QCOMPARE(cache.read(*changed, {130, 130}).pixel(5, 5), qRgb(250, 0, 0));
    }

    void cachedThumbnailIsUsed() {
        // Proof that the loader reads the cache: a thumbnail stamped for the photo but
        // painted green is what it shows.
        const QString photo = dir_.filePath(QStringLiteral("photos/d.png"));
        QVERIFY(Photo(900, 600, qRgb(0, 0, 250)).save(photo));
        const ThumbnailCache cache(root());
        const auto stamp = cache.stampOf(photo);
        // Writes a green thumbnail under the photo's real stamp; the photo itself is blue.
        QVERIFY(cache.write(*stamp, Photo(128, 85, qRgb(0, 250, 0)), 128));
        QCOMPARE(Load(photo).pixel(5, 5), qRgb(0, 250, 0));
    }

    void smallPhotosAreNotCached() {
        const QString photo = dir_.filePath(QStringLiteral("photos/tiny.png"));
        QVERIFY(Photo(100, 60, qRgb(9, 9, 9)).save(photo));
        // 100 x 60 already fits the 130 x 130 bounds, so it is returned at its own size and no
        // normal thumbnail is written.
        QCOMPARE(Load(photo).size(), QSize(100, 60));
        const ThumbnailCache cache(root());
        QVERIFY(!QFileInfo::exists(cache.pathFor(*cache.stampOf(photo), 128)));
    }
};

QTEST_MAIN(ThumbnailCacheTest)
#include "ThumbnailCacheTest.moc"
