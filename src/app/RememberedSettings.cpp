#include "app/RememberedSettings.h"

#include <QDir>
#include <QStandardPaths>

namespace bildsiegel {

namespace {

QString ConfigFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Bildsiegel"));
}

}  // namespace

std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QDir(ConfigFolder()).filePath(QStringLiteral("Bildsiegel.ini")),
                                       QSettings::IniFormat);
}

QString LastSessionPath() { return QDir(ConfigFolder()).filePath(QStringLiteral("zuletzt.ini")); }

}  // namespace bildsiegel
