// Bildsiegel: lays one picture, the watermark, onto many photographs at once.
#include "app/AppIcon.h"
#include "app/GuardedApplication.h"
#include "app/Look.h"
#include "app/MainWindow.h"
#include "app/PhotoPaths.h"
#include "batch/MemoryReuse.h"
#include "language/UiLanguage.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>

int main(int argc, char** argv) {
    bildsiegel::KeepFreedMemoryForReuse();  // before any thread exists
    bildsiegel::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bildsiegel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Bildsiegel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("bildsiegel"));
    QApplication::setWindowIcon(bildsiegel::AppIcon());

    // German unless the desktop asks for English; Qt's own dialogs (file and folder
    // pickers, message box buttons) follow the same choice.
    bildsiegel::InstallTranslators(bildsiegel::SystemUiLanguage());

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
