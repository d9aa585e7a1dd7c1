#include "imaging/SystemErrors.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace bildsiegel::imaging::detail {

QString ReasonForErrno(int error, Access access) {
    switch (error) {
    case EACCES:
    case EPERM:
        return access == Access::Reading ? QStringLiteral("keine Leseberechtigung")
                                         : QStringLiteral("keine Schreibberechtigung");
    case ENOSPC:
        return QStringLiteral("der Datenträger ist voll");
    case EDQUOT:
        return QStringLiteral("das Speicherkontingent (Quota) ist erschöpft");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ENOENT:
        return QStringLiteral("die Datei oder der Ordner existiert nicht");
    case ENOTDIR:
        return QStringLiteral("ein Teil des Pfades ist kein Ordner");
    case EISDIR:
        return QStringLiteral("der Pfad ist ein Ordner");
    case ENAMETOOLONG:
        return QStringLiteral("der Dateiname ist zu lang");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    case EFBIG:
        return QStringLiteral("die Datei ist für den Datenträger zu groß");
    case ELOOP:
        return QStringLiteral("zu viele verkettete symbolische Verknüpfungen");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("zu viele geöffnete Dateien");
    case ENOMEM:
        return QStringLiteral("zu wenig Arbeitsspeicher");
    default:
        return QStringLiteral("Systemfehler %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString ForDisplay(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace bildsiegel::imaging::detail
