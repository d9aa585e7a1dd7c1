// Bildsiegel: lays one picture, the watermark, onto many photographs at once.
#include "app/AppIcon.h"
#include "app/GuardedApplication.h"
#include "app/Look.h"
#include "app/TForm1.h"

#include <QMessageBox>

int main(int argc, char** argv) {
    bildsiegel::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bildsiegel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Bildsiegel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("bildsiegel"));
    QApplication::setWindowIcon(bildsiegel::AppIcon());

    bildsiegel::ApplyLook(app, QString::fromLatin1(bildsiegel::kStyleName), [](const QString& message) {
        QMessageBox::critical(nullptr, QStringLiteral("Bildsiegel"), message);
    });

    bildsiegel::TForm1 form;
    form.show();
    return app.exec();
}
