#include "imaging/SystemErrors.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace bildsiegel::imaging::detail {

QString ReasonForErrno(int error, Access access) {
    // strerror would answer in English: German locales are rarely installed, and a
    // message should read the same on every machine.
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
    case EREMOTEIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    case EFBIG:
        return QStringLiteral("die Datei ist für den Datenträger zu groß");
    case EOVERFLOW:
        return QStringLiteral("die Datei ist zu groß");
    case ELOOP:
        return QStringLiteral("zu viele verkettete symbolische Verknüpfungen");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("zu viele geöffnete Dateien");
    case ENOMEM:
        return QStringLiteral("zu wenig Arbeitsspeicher");
    case EXDEV:
        return QStringLiteral("die Datei kann nicht zwischen zwei Datenträgern verschoben werden");
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("der Name ist schon vergeben");
    case EMLINK:
        return QStringLiteral("der Ordner enthält zu viele Einträge");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("die Datei ist in Benutzung");
    case EAGAIN:
    case EINTR:
        return QStringLiteral("der Vorgang wurde unterbrochen, bitte erneut versuchen");
    case EINVAL:
        return QStringLiteral("der Name oder der Vorgang ist für dieses Dateisystem ungültig");
    case EBADF:
        return QStringLiteral("die Datei ist nicht (mehr) geöffnet");
    case EPIPE:
        return QStringLiteral("der Empfänger der Ausgabe ist beendet");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("das Gerät ist nicht verfügbar");
    case ENOSYS:
    case EOPNOTSUPP:
        return QStringLiteral("das Dateisystem unterstützt den Vorgang nicht");
    case ENOLCK:
        return QStringLiteral("keine Dateisperre verfügbar");
    case ESTALE:
        return QStringLiteral("die Netzwerkfreigabe ist nicht mehr gültig");
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOTCONN:
    case ECONNRESET:
    case ECONNABORTED:
        return QStringLiteral("die Netzwerkverbindung zum Speicherort ist gestört");
    case EUCLEAN:
        return QStringLiteral("das Dateisystem ist beschädigt und muss geprüft werden");
    default: {
        // The symbolic name (EXDEV, say) reads the same in every language.
        const char* symbol = ::strerrorname_np(error);
        return symbol ? QStringLiteral("Systemfehler %1 (%2)").arg(error).arg(QLatin1String(symbol))
                      : QStringLiteral("Systemfehler %1").arg(error);
    }
    }
}

QString ForDisplay(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace bildsiegel::imaging::detail
