/*
 * Turns imaging Problems and errno values into user messages, either as German sources or through
 * the Qt translator. Each text is a German source string marked with QT_TRANSLATE_NOOP in context
 * "ProblemText". Say returns the source unchanged for Wording::German and otherwise looks it up,
 * and placeholders are filled with arg afterwards. ProblemText switches on the code and uses
 * whichever Problem fields that code carries: file, errorNumber, number, size, detail, format or
 * cause. ErrnoReason supplies the clause after a colon for the codes that carry an errno.
 * ReasonText and NoteText serve callers that already hold a German text.
 */
#include "language/ProblemText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace bildsiegel {

using imaging::ProblemCode;

namespace {

// The German text is the source itself: the installed translator may speak English while
// the German message is asked for (the imaging layer's message for logs and tests).
QString Say(Wording wording, const char* german) {
    // translate falls back to the source text when the translator has no entry.
    return wording == Wording::German ? QString::fromUtf8(german) : QCoreApplication::translate("ProblemText", german);
}

}  // namespace

// `reading` only chooses between read and write permission for EACCES and EPERM. Every other
// number gives the same text either way.
QString ErrnoReason(int error, bool reading, Wording wording) {
    // strerror would answer in the C library's language: German locales are rarely
    // installed, and a message should read the same on every machine.
    switch (error) {
    case EACCES:
    case EPERM:
        return reading ? Say(wording, QT_TRANSLATE_NOOP("ProblemText", "keine Leseberechtigung")) : Say(wording, QT_TRANSLATE_NOOP("ProblemText", "keine Schreibberechtigung"));
    case ENOSPC:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "der Datenträger ist voll"));
    case EDQUOT:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "das Speicherkontingent (Quota) ist erschöpft"));
    case EROFS:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "der Datenträger ist schreibgeschützt"));
    case ENOENT:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "die Datei oder der Ordner existiert nicht"));
    case ENOTDIR:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "ein Teil des Pfades ist kein Ordner"));
    case EISDIR:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "der Pfad ist ein Ordner"));
    case ENAMETOOLONG:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "der Dateiname ist zu lang"));
    case EIO:
    // A remote I/O error is worded like a local one.
    case EREMOTEIO:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Ein-/Ausgabefehler des Datenträgers"));
    case EFBIG:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "die Datei ist für den Datenträger zu groß"));
    case EOVERFLOW:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "die Datei ist zu groß"));
    case ELOOP:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "zu viele verkettete symbolische Verknüpfungen"));
    case EMFILE:
    case ENFILE:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "zu viele geöffnete Dateien"));
    case ENOMEM:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "zu wenig Arbeitsspeicher"));
    case EXDEV:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "die Datei kann nicht zwischen zwei Datenträgern verschoben werden"));
    // Both an existing target and a non-empty folder are reported as a taken name.
    case EEXIST:
    case ENOTEMPTY:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "der Name ist schon vergeben"));
    case EMLINK:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "der Ordner enthält zu viele Einträge"));
    case EBUSY:
    case ETXTBSY:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "die Datei ist in Benutzung"));
    // Interruptions and temporary unavailability get the same advice to retry.
    case EAGAIN:
    case EINTR:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "der Vorgang wurde unterbrochen, bitte erneut versuchen"));
    case EINVAL:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "der Name oder der Vorgang ist für dieses Dateisystem ungültig"));
    case EBADF:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "die Datei ist nicht (mehr) geöffnet"));
    case EPIPE:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "der Empfänger der Ausgabe ist beendet"));
    case ENXIO:
    case ENODEV:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "das Gerät ist nicht verfügbar"));
    case ENOSYS:
    case EOPNOTSUPP:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "das Dateisystem unterstützt den Vorgang nicht"));
    case ENOLCK:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "keine Dateisperre verfügbar"));
    case ESTALE:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "die Netzwerkfreigabe ist nicht mehr gültig"));
    // Every network failure gets one sentence about the connection to the storage location.
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOTCONN:
    case ECONNRESET:
    case ECONNABORTED:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "die Netzwerkverbindung zum Speicherort ist gestört"));
    case EUCLEAN:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "das Dateisystem ist beschädigt und muss geprüft werden"));
    default: {
        // The symbolic name (EXDEV, say) reads the same in every language.
        const char* symbol = ::strerrorname_np(error);
        return symbol ? Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Systemfehler %1 (%2)")).arg(error).arg(QLatin1String(symbol))
                      : Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Systemfehler %1")).arg(error);
    }
    }
}

// None and Other keep the caller's German text. Every other code is worded by ProblemText with its
// default wording.
QString ReasonText(const imaging::Problem& problem, const QString& german) {
    if (problem.code == ProblemCode::None || problem.code == ProblemCode::Other)
        return german;
    return ProblemText(problem);
}

// When the caller's German text begins with the note's German message, that prefix is swapped for
// the default-wording message and the rest is kept. Example: "A. B" with own "A." becomes
// ProblemText(note) + " B". Any other text is returned unchanged.
QString NoteText(const imaging::Problem& note, const QString& german) {
    if (note.isNone())
        return german;
    const QString own = ProblemText(note, Wording::German);
    return german.startsWith(own) ? ProblemText(note) + german.mid(own.size()) : german;
}

QString ProblemText(const imaging::Problem& problem, Wording wording) {
    // Every message shows the path with the platform's separators.
    const QString file = QDir::toNativeSeparators(problem.file);
    switch (problem.code) {
    case ProblemCode::None:
        return {};
    // detail is returned as it stands, whatever wording is asked for.
    case ProblemCode::Other:
        // Not yet given a code: only the German text exists.
        return problem.detail;
    case ProblemCode::NoFileGiven:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Es wurde keine Bilddatei angegeben."));
    case ProblemCode::NotFound:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ wurde nicht gefunden.")).arg(file);
    case ProblemCode::InvalidFileName:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ kann nicht geöffnet werden: ihr Name ist kein gültiges UTF-8. "
                               "Bitte die Datei umbenennen."))
            .arg(file);
    // Without an errno the sentence ends after "geöffnet werden".
    case ProblemCode::CannotOpen:
        if (problem.errorNumber == 0)
            return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ kann nicht geöffnet werden.")).arg(file);
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ kann nicht geöffnet werden: %2."))
            .arg(file, ErrnoReason(problem.errorNumber, true, wording));
    case ProblemCode::IsFolder:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "„%1“ ist ein Ordner, keine Bilddatei.")).arg(file);
    case ProblemCode::NotRegularFile:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "„%1“ ist keine gewöhnliche Datei.")).arg(file);
    case ProblemCode::EmptyFile:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ ist leer (0 Bytes).")).arg(file);
    // Example: 6000 × 4000 pixels rounds to 24 megapixels. number holds the limit.
    case ProblemCode::TooLarge: {
        // Whole megapixels as an integer: a double argument would print as "1e+06".
        const qint64 megapixels = qRound64(double(problem.size.width()) * problem.size.height() / 1e6);
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bild „%1“ ist zu groß: %2 × %3 Pixel (%4 Megapixel); "
                               "höchstens %5 Megapixel werden verarbeitet."))
            .arg(file)
            .arg(problem.size.width())
            .arg(problem.size.height())
            .arg(megapixels)
            .arg(problem.number);
    }
    case ProblemCode::FileTooBig:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ ist zu groß (über 1 GB).")).arg(file);
    // number 1 marks broken data. Any other number allows that the end is merely missing.
    case ProblemCode::Damaged:
        // number 1: the decoder saw broken data, not merely a missing end.
        if (problem.number == 1)
            return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ ist beschädigt und kann nicht gelesen werden.")).arg(file);
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ ist beschädigt oder unvollständig und kann nicht gelesen werden."))
            .arg(file);
    case ProblemCode::Truncated:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ ist unvollständig (abgeschnitten) und kann nicht gelesen werden."))
            .arg(file);
    case ProblemCode::UnsupportedBitDepth:
        // number holds the JPEG's bits per sample.
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ ist ein JPEG mit %2 Bit je Farbwert. Solche JPEG-Dateien "
                               "werden nicht unterstützt, nur JPEG mit 8 Bit."))
            .arg(file)
            .arg(problem.number);
    case ProblemCode::OutOfMemory:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Für das Bild „%1“ reicht der Arbeitsspeicher nicht.")).arg(file);
    case ProblemCode::OutOfMemoryOrDamaged:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bild „%1“ (%2 × %3 Pixel) kann nicht gelesen werden: "
                               "zu wenig Arbeitsspeicher oder beschädigte Daten."))
            .arg(file)
            .arg(problem.size.width())
            .arg(problem.size.height());
    case ProblemCode::UnknownFormat:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ ist kein Bild in einem bekannten Format.")).arg(file);
    case ProblemCode::DecoderMissing:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ kann nicht gelesen werden: für das Format %2 fehlt auf "
                               "diesem Rechner der Decoder."))
            .arg(file, problem.format);
    case ProblemCode::ReadIncomplete:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ kann nicht vollständig gelesen werden.")).arg(file);
    case ProblemCode::NotDecodable:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "„%1“: Das Bild kann nicht dekodiert werden.")).arg(file);
    // With detail set, the message names the folder in which no temporary file could be made.
    // Without it, the sentence falls through to the generic write sentence with the errno reason.
    case ProblemCode::PermissionDenied:
        // detail: the folder in which no temporary file could be made
        if (!problem.detail.isEmpty())
            return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ kann nicht geschrieben werden: keine Schreibberechtigung im "
                                   "Ordner „%2“."))
                .arg(file, QDir::toNativeSeparators(problem.detail));
        [[fallthrough]];
    case ProblemCode::DiskFull:
    case ProblemCode::WriteFailed:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ kann nicht geschrieben werden: %2."))
            .arg(file, ErrnoReason(problem.errorNumber, false, wording));
    case ProblemCode::NamesExhausted:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ kann nicht geschrieben werden: alle Namen bis „%2“ sind vergeben."))
            .arg(file, QFileInfo(problem.file).fileName());
    case ProblemCode::NameTaken:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ ist schon vorhanden.")).arg(file);
    case ProblemCode::MarkDrawsNothing:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "„%1“: Das Bildsiegel zeichnet auf diesem Foto nichts: sein Text bleibt hier leer "
                               "(etwa weil keines seiner Felder einen Wert hat). Ohne Bildsiegel wird das Foto "
                               "nicht geschrieben."))
            .arg(file);
    case ProblemCode::OutputFolderMissing:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Der Zielordner „%1“ existiert nicht.")).arg(file);
    case ProblemCode::OutputFolderNotAFolder:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "„%1“ ist kein Ordner.")).arg(file);
    case ProblemCode::OutputFolderFull:
    case ProblemCode::OutputFolderUnusable:
        // Both codes use the same sentence, with the errno reason worded for writing.
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "In den Zielordner „%1“ kann nicht geschrieben werden: %2."))
            .arg(file, ErrnoReason(problem.errorNumber, false, wording));
    case ProblemCode::WatermarkMissing:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bildsiegel „%1“ gibt es nicht.")).arg(file);
    case ProblemCode::WatermarkInaccessible:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bildsiegel „%1“ kann nicht gelesen werden: %2."))
            .arg(file, ErrnoReason(problem.errorNumber, true, wording));
    case ProblemCode::WatermarkIsFolder:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bildsiegel „%1“ ist ein Ordner, keine Bilddatei.")).arg(file);
    case ProblemCode::WatermarkIsPipe:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bildsiegel „%1“ ist eine benannte Pipe (FIFO), keine Bilddatei."))
            .arg(file);
    case ProblemCode::WatermarkIsDevice:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bildsiegel „%1“ ist ein Gerät, keine Bilddatei.")).arg(file);
    case ProblemCode::WatermarkNotRegularFile:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bildsiegel „%1“ ist keine gewöhnliche Datei.")).arg(file);
    case ProblemCode::WatermarkUnreadable:
        // The reason underneath names the file again, as a photograph's would.
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bildsiegel „%1“ kann nicht gelesen werden: %2"))
            .arg(file, problem.cause ? ProblemText(*problem.cause, wording)
                                     : Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bild kann nicht gelesen werden.")));
    case ProblemCode::WatermarkTooLarge:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Das Bildsiegel „%1“ ist zu groß für den Arbeitsspeicher.")).arg(file);
    case ProblemCode::MetadataUnreadable:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Metadaten von „%1“ können nicht gelesen werden; die Felder bleiben leer."))
            .arg(file);
    case ProblemCode::SvgUnreadable:
        // A positive number is the line of the SVG parse error. Zero or below gives the general
        // sentence.
        if (problem.number > 0)
            return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die SVG-Grafik „%1“ ist fehlerhaft (Zeile %2) und kann nicht "
                                   "gezeichnet werden."))
                .arg(file)
                .arg(problem.number);
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die Datei „%1“ ist keine SVG-Grafik, die gezeichnet werden kann."))
            .arg(file);
    case ProblemCode::SvgTooLarge:
        // number is read as an SvgLimit. Extent, and any value the switch does not list, reach the
        // size sentence after it.
        switch (imaging::SvgLimit(problem.number)) {
        case imaging::SvgLimit::FileBytes:
            return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die SVG-Grafik „%1“ ist zu groß: höchstens 16 MB werden gelesen."))
                .arg(file);
        case imaging::SvgLimit::Elements:
            return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die SVG-Grafik „%1“ ist zu aufwendig: sie zeichnet mehr als "
                                   "100 000 Elemente."))
                .arg(file);
        case imaging::SvgLimit::Nesting:
            return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die SVG-Grafik „%1“ ist zu tief verschachtelt."))
                .arg(file);
        case imaging::SvgLimit::Extent:
            break;
        }
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die SVG-Grafik „%1“ hat keine brauchbare Größe (Breite, Höhe "
                               "oder viewBox fehlen, sind null oder übergroß)."))
            .arg(file);
    case ProblemCode::SvgExternalReference:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die SVG-Grafik „%1“ verweist auf „%2“ außerhalb ihrer selbst. "
                               "Aus Sicherheitsgründen wird nichts nachgeladen und solche Grafiken werden nicht "
                               "verwendet; bitte das Verwiesene in die Grafik einbetten."))
            .arg(file, problem.detail);
    case ProblemCode::SvgEntities:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die SVG-Grafik „%1“ deklariert XML-Entitäten (<!ENTITY>), wie "
                                   "ältere Illustrator-Exporte. Aus Sicherheitsgründen werden solche Grafiken nicht "
                                   "verwendet; bitte als einfaches SVG neu speichern."))
            .arg(file);
    case ProblemCode::DarkVariantNotSvg:
        return Say(wording, QT_TRANSLATE_NOOP("ProblemText", "Die dunkle Fassung „%1“ ist keine SVG-Grafik: zu einem "
                                   "Bildsiegel aus einer SVG-Grafik passt nur eine SVG-Grafik als dunkle Fassung."))
            .arg(file);
    }
    // A code missing from the switch, or a value outside the enum, returns detail unchanged.
    return problem.detail;
}

}  // namespace bildsiegel
