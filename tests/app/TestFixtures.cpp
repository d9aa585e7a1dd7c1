/*
 * Builds small test folders and a test environment from code: MakeFolder looks at each entry's
 * name and makes a subfolder, a real tiny image through WriteImage, or a junk file through
 * WriteGarbage. TemporaryHome points HOME and XDG_CONFIG_HOME once at a temporary folder kept for
 * the whole run, and PicturesFolder derives from it. Choose picks a combo entry and emits
 * activated as a user's pick would.
 */
#include "TestFixtures.h"

#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace bildsiegel::test {

void WriteImage(const QString& path, int hue) {
    // A 12 by 8 image filled with one colour: hue modulo 360, so 400 gives 40, at fixed saturation
    // 180 and value 220.
    QImage img(12, 8, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(hue % 360, 180, 220));
    const QString suffix = QFileInfo(path).suffix().toLower();
    // jpg or jpeg maps to JPEG, tif or tiff to TIFF, any other suffix is upper-cased (png gives
    // PNG).
    const QByteArray format = (suffix == "jpg" || suffix == "jpeg") ? "JPEG"
                              : (suffix == "tif" || suffix == "tiff") ? "TIFF"
                              : suffix.toUpper().toLatin1();
    // qFatal ends the whole run, as a helper returning void cannot fail a test otherwise.
    if (!img.save(path, format.constData())) qFatal("cannot write %s", qPrintable(path));
}

void WriteGarbage(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    // The file is closed when f goes out of scope.
    f.write("this is not an image, only a few bytes of text");
}

void MakeFolder(const QString& folder, const QStringList& entries) {
    QDir().mkpath(folder);
    // Raised by 40 before each image, so images get hues 40, 80 and so on; the ninth, at 360,
    // wraps to 0 in WriteImage.
    int hue = 0;
    for (const QString& e : entries) {
        const QString path = QDir(folder).filePath(e);
        // A trailing "/" makes a subfolder and nothing is written.
        if (e.endsWith('/')) {
            QDir().mkpath(path);
            continue;
        }
        const QString suffix = QFileInfo(e).suffix().toLower();
        // Only jpg, jpeg, png and bmp get real images, and a name containing "kaputt" gets junk
        // even with one of those suffixes; tif gets junk too.
        if (QStringList{"jpg", "jpeg", "png", "bmp"}.contains(suffix) && !e.contains("kaputt"))
            WriteImage(path, hue += 40);
        else
            WriteGarbage(path);
    }
}

QString TemporaryHome() {
    // A function-local static initialised once, so later calls return the same path without
    // touching the environment again.
    static const QString home = [] {
        static QTemporaryDir dir;  // removed when the run ends, after the application
        qputenv("HOME", dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(".config").toLocal8Bit());
        QDir().mkpath(QDir(dir.path()).filePath("Pictures"));
        return dir.path();
    }();
    return home;
}

QString PicturesFolder() { return QDir(TemporaryHome()).filePath("Pictures"); }

void Choose(QComboBox* list, const QString& text) {
    // findText matches the whole text, case-sensitively, by default.
    const int index = list->findText(text);
    // On a miss QVERIFY fails the test and returns, leaving the list unchanged.
    QVERIFY(index >= 0);
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which only user interaction does, so it is emitted
    // here by hand.
    emit list->activated(index);
}

}  // namespace bildsiegel::test
