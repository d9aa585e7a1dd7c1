// Placeholder until the window lands.
#include <QApplication>
#include <QLabel>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel w(QStringLiteral("Bildsiegel"));
    w.setWindowTitle(QStringLiteral("Bildsiegel"));
    w.resize(816, 517);
    w.show();
    return app.exec();
}
