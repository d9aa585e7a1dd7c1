// Bildsiegel: lays one picture, the watermark, onto many photographs at once.
#include "app/AppIcon.h"
#include "app/GuardedApplication.h"
#include "app/Look.h"
#include "app/MainWindow.h"
#include "app/PhotoPaths.h"
#include "batch/MemoryReuse.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

int main(int argc, char** argv) {
    bildsiegel::KeepFreedMemoryForReuse();  // before any thread exists
    bildsiegel::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bildsiegel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Bildsiegel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("bildsiegel"));
    QApplication::setWindowIcon(bildsiegel::AppIcon());

    // The interface is German whatever the desktop's language, so Qt's own dialogs (file
    // and folder pickers, message box buttons) must be German too.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtGerman);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    bildsiegel::ApplyLook(app, QString::fromLatin1(bildsiegel::kStyleName), [](const QString& message) {
        QMessageBox::critical(nullptr, QStringLiteral("Bildsiegel"), message);
    });

    bildsiegel::MainWindow window;
    window.show();
    // Photographs or a folder given to the program, as a file manager's "Öffnen mit" does;
    // once the window is up, so a message about a path has a window to sit on.
    const QStringList paths = bildsiegel::PathsFromArguments(QApplication::arguments(), QDir::currentPath());
    if (!paths.isEmpty()) QTimer::singleShot(0, &window, [&window, paths] { window.openPaths(paths); });
    return app.exec();
}
