#include "app/RememberedSettings.h"

namespace bildsiegel {

std::unique_ptr<QSettings> OpenSettings() {
    // Named explicitly, so tests and the program share one file whatever the
    // application's name says.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("bildsiegel"),
                                       QStringLiteral("bildsiegel"));
}

}  // namespace bildsiegel
