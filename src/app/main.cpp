// Bildsiegel: lays one picture, the watermark, onto many photographs at once.
#include "app/AppIcon.h"
#include "app/GuardedApplication.h"
#include "app/Look.h"
#include "app/MainWindow.h"
#include "batch/MemoryReuse.h"
#include "language/UiLanguage.h"

#include <QMessageBox>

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
    return app.exec();
}
