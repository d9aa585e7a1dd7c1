// Build-time tool: writes the manual page bildsiegel-cli(1) from the tool's own option
// list, so every option that is added appears there with the text --help shows.
// Usage: bildsiegel-cli-make-manpage <version> <output file>
#include "cli/CommandLine.h"
#include "imaging/Problem.h"
#include "presets/Preset.h"
#include "presets/PresetSettings.h"
#include "settings/SettingSchema.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// Text for troff: backslashes and hyphens escaped, no line may start with a control character.
QString Roff(QString text) {
    // Backslashes go first; otherwise the backslash of each new "\-" would itself become "\e".
    // Example: "a-b\c" becomes "a\-b\ec".
    text.replace(QLatin1Char('\\'), QLatin1String("\\e")).replace(QLatin1Char('-'), QLatin1String("\\-"));
    // A line break inside a description could start a request line, so it becomes a space.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // "\&" is zero-width, so a leading '.' or '\'' prints instead of being read as a request.
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QLatin1String("\\&"));
    return text;
}

// The options of one mark, as the tool spells them.
QString MarkOptions() {
    QStringList names;
    for (const bildsiegel::settings::Setting& setting : bildsiegel::settings::AllSettings()) {
        // Only options that belong to one mark are listed. --text is left out because the section
        // names it as what starts a mark.
        if (!setting.isOption || !bildsiegel::IsMarkSetting(setting) || setting.id == bildsiegel::settings::SettingId::Text)
            continue;
        names << QStringLiteral("\\fB\\-\\-%1\\fR").arg(Roff(QString::fromLatin1(setting.key)));
        // An option with an off switch is listed with it, right after the option.
        if (setting.offSwitch)
            names << QStringLiteral("\\fB\\-\\-%1\\fR").arg(Roff(QString::fromLatin1(setting.offSwitch)));
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exits with 2 when the version or the output file is missing.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <version> <output file>\n", argv[0]);
        return 2;
    }
    using bildsiegel::cli::CommandLine;
    QString page;
    // The date field stays empty; the version comes from the first argument.
    page += QStringLiteral(".TH BILDSIEGEL\\-CLI 1 \"\" \"bildsiegel %1\" \"Bildsiegel\"\n").arg(QString::fromLocal8Bit(argv[1]));
    page += QStringLiteral(".SH NAME\nbildsiegel\\-cli \\- ein Bildsiegel auf viele Fotos legen\n");
    page += QStringLiteral(
        ".SH ÜBERSICHT\n"
        ".B bildsiegel\\-cli\n\\fB\\-\\-output\\fR \\fIORDNER\\fR [\\fIOPTION\\fR...] \\fIFOTO\\fR|\\fIORDNER\\fR...\n"
        ".br\n"
        ".B bildsiegel\\-cli\n\\fB\\-\\-output\\fR \\fIORDNER\\fR [\\fIOPTION\\fR...] \\fB\\-\\-files\\-from\\fR \\fILISTE\\fR [\\fB\\-\\-null\\fR]\n");
    page += QStringLiteral(
        ".SH BESCHREIBUNG\n"
        "Legt das Bildsiegel auf jedes Foto und schreibt das Ergebnis unter dem Dateinamen des Fotos "
        "in den Zielordner, im Format, das seine Endung nennt. Eine vorhandene Datei wird nie "
        "überschrieben. Ein Ordner steht für die Fotos darin, in der Reihenfolge, in der das Fenster "
        "sie zeigt; mit \\fB\\-\\-recursive\\fR auch für die seiner Unterordner, deren Baum unter dem "
        "Zielordner neu entsteht.\n"
        ".PP\n"
        "Je Foto schreibt das Programm eine Zeile auf die Standardausgabe: Dateiname, Tabulator, Status. "
        "Der Status ist \\fBok\\fR, \\fBübersprungen, Datei vorhanden\\fR oder \\fBFehler:\\fR mit dem "
        "Grund. Diese Wörter sind in jeder Sprache gleich, damit Skripte sie lesen können. Gab "
        "\\fB\\-\\-on\\-conflict rename\\fR dem Foto einen neuen Namen, folgt dieser nach einem weiteren "
        "Tabulator. Tabulator "
        "und Zeilenumbruch im Dateinamen erscheinen als \\e\\fBt\\fR und \\e\\fBn\\fR. Ist die "
        "Standardfehlerausgabe ein Terminal, zeigt sie den Fortschritt (\\fB12/480  ETA 0:41\\fR).\n");
    // %1 takes the highest number of marks and %2 the option list built by MarkOptions().
    page += QStringLiteral(
        ".SS Mehrere Bildsiegel\n"
        "Jedes \\fB\\-\\-watermark\\fR \\fIDATEI\\fR (ein Bild oder eine SVG\\-Datei) und jedes "
        "\\fB\\-\\-text\\fR \\fIVORLAGE\\fR beginnt ein weiteres Bildsiegel, bis zu %1; sie werden in "
        "dieser Reihenfolge gelegt, ein späteres über ein früheres, in einem Durchgang je Foto. Die Optionen "
        "eines Bildsiegels (%2) gelten für das, dem sie folgen, die vor dem ersten für das erste: ein Aufruf "
        "mit einem Bildsiegel bedeutet, was er immer bedeutet hat.\n"
        ".PP\n"
        "Mit \\fB\\-\\-preset\\fR ersetzen die genannten Bildsiegel die Liste der Voreinstellung; das "
        "erste liegt dabei, wo und wie deren erstes lag. Ohne ein genanntes Bildsiegel ändern die Optionen "
        "das erste der Voreinstellung. \\fB\\-\\-save\\-preset\\fR speichert die ganze Liste.\n")
                .arg(bildsiegel::kMaxMarks)
                .arg(MarkOptions());
    page += QStringLiteral(".SH OPTIONEN\n");
    // Each option gets a tagged paragraph: its names in bold, its value name in italics, and then
    // the description --help shows.
    for (const QCommandLineOption& option : bildsiegel::cli::Options()) {
        QStringList names;
        for (const QString& name : option.names())
            names << QStringLiteral("\\fB%1%2\\fR").arg(name.size() == 1 ? QStringLiteral("\\-") : QStringLiteral("\\-\\-"),
                                                       Roff(name));
        QString head = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            head += QStringLiteral(" \\fI%1\\fR").arg(Roff(option.valueName()));
        page += QStringLiteral(".TP\n%1\n%2\n").arg(head, Roff(option.description()));
    }
    // "--" is not among Options(), so its entry is added here with the same translated text.
    page += QStringLiteral(".TP\n\\fB\\-\\-\\fR\n%1\n").arg(Roff(CommandLine::tr("alles Folgende sind Fotos, auch wenn es mit \"-\" beginnt")));
    page += QStringLiteral(
        ".SH BERICHT\n"
        "Mit \\fB\\-\\-report\\fR \\fIDATEI\\fR schreibt das Programm einen Bericht im Format JSON Lines: "
        "je Foto ein Objekt in einer Zeile, sobald sein Status feststeht, zum Schluss ein Objekt mit "
        "der Summe. Jede Zeile wird mit einem einzigen write(2) geschrieben, ohne Puffer im Programm: "
        "ein abgebrochener Lauf hinterlässt nur ganze Zeilen. Die Feldnamen bleiben in jeder Version gleich.\n"
        ".PP\nJe Foto (\\fB\"type\":\"photo\"\\fR):\n"
        ".TP\n\\fBsource\\fR\nder Pfad des Fotos, wie angegeben\n"
        ".TP\n\\fBstatus\\fR\n\\fBok\\fR, \\fBskipped\\fR (Name im Zielordner vergeben) oder \\fBfailed\\fR\n"
        ".TP\n\\fBoutput\\fR\nwohin es geschrieben wurde; bei skipped der vergebene Name; sonst null\n"
        ".TP\n\\fBcode\\fR\nder Grund als fester Name (siehe unten); null, wenn geschrieben\n"
        ".TP\n\\fBmessage\\fR\nder Grund oder ein Hinweis in der Sprache der Meldungen\n"
        ".TP\n\\fBbytes_in\\fR, \\fBbytes_out\\fR\ndie Größe des Fotos und der geschriebenen Datei in Bytes, oder null\n"
        ".TP\n\\fBjpeg_path\\fR\nbei JPEG\\-Ausgabe \\fBkept_blocks\\fR (nur die Blöcke unter dem Bildsiegel "
        "neu kodiert) oder \\fBfull\\fR (ganz dekodiert und kodiert); sonst null\n"
        ".TP\n\\fBcpu_ms\\fR\ndie Prozessorzeit für dieses Foto in Millisekunden\n"
        ".PP\nZum Schluss (\\fB\"type\":\"summary\"\\fR): \\fBphotos\\fR, \\fBok\\fR, \\fBskipped\\fR, "
        "\\fBfailed\\fR, \\fBend\\fR (\\fBcompleted\\fR, \\fBcancelled\\fR oder \\fBfailed\\fR), "
        "\\fBcode\\fR (warum der Lauf endete, etwa \\fBoutput_folder_full\\fR; sonst null), \\fBmessage\\fR, \\fBbytes_in\\fR, \\fBbytes_out\\fR, \\fBcpu_ms\\fR.\n"
        ".PP\nDie Namen in \\fBcode\\fR: ");
    {
        using bildsiegel::imaging::ProblemCode;
        QStringList codes;
        // Every value from Other to kLastProblemCode gets its name, so a code added within that
        // range is listed without a change here.
        for (int code = int(ProblemCode::Other); code <= int(bildsiegel::imaging::kLastProblemCode); ++code)
            codes << QStringLiteral("\\fB%1\\fR").arg(Roff(QString::fromLatin1(bildsiegel::imaging::CodeName(ProblemCode(code)))));
        page += codes.join(QStringLiteral(", ")) + QStringLiteral(".\n");
    }
    page += QStringLiteral(
        ".SH RÜCKGABEWERT\n"
        ".TP\n0\nalle Fotos geschrieben oder übersprungen\n"
        ".TP\n1\nmindestens ein Foto fehlgeschlagen (die übrigen sind geschrieben)\n"
        ".TP\n2\nfehlerhafter Aufruf; nichts wurde verarbeitet\n");
    page += QStringLiteral(
        ".SH BEISPIELE\n"
        "Alle Fotos eines Ordners, rechts unten gezeichnet:\n"
        ".PP\n.nf\n.RS\nbildsiegel\\-cli \\-\\-output ~/Ausgabe \\-\\-position bottom\\-right ~/Bilder/Hochzeit\n.RE\n.fi\n"
        ".PP\n"
        "Ein Logo rechts unten und eine Zeile mit dem Jahr links unten, in einem Durchgang:\n"
        ".PP\n.nf\n.RS\n");
    // After Roff, each " \-\-text" starts a new line behind a shell continuation, so the second
    // mark of the example sits on its own line.
    page += Roff(bildsiegel::cli::TwoMarksExample()).replace(QStringLiteral(" \\-\\-text"), QStringLiteral(" \\e\n    \\-\\-text"));
    page += QStringLiteral(
        "\n.RE\n.fi\n"
        ".PP\n"
        "Die JPEG\\-Fotos eines Baums, gefunden mit find(1), auch bei Namen mit Leerzeichen:\n"
        ".PP\n.nf\n.RS\nfind ~/Bilder \\-name '*.jpg' \\-print0 | bildsiegel\\-cli \\-\\-files\\-from \\- \\-\\-null \\-\\-output ~/Ausgabe\n.RE\n.fi\n"
        ".PP\n"
        "Ein Eingangsordner für die Kamera am Rechner: jedes Foto, das fertig hineingeschrieben ist, "
        "liegt kurz darauf mit Bildsiegel im Zielordner; nach einem Neustart wird nur Neues bearbeitet:\n"
        ".PP\n.nf\n.RS\nbildsiegel\\-cli \\-\\-output ~/Galerie \\-\\-watch ~/Eingang\n.RE\n.fi\n"
        ".PP\n"
        "Ein Archiv auf vier Rechner verteilt, die denselben Baum sehen (etwa über NFS); dies ist der "
        "dritte, zusammen schreiben sie jedes Foto genau einmal:\n"
        ".PP\n.nf\n.RS\nbildsiegel\\-cli \\-\\-output /nfs/Ausgabe \\-\\-recursive \\-\\-shard 3/4 /nfs/Archiv\n.RE\n.fi\n");
    page += QStringLiteral(
        ".SH UMGEBUNG\n"
        ".TP\n.BR LANGUAGE \", \" LC_ALL \", \" LC_MESSAGES \", \" LANG\n"
        "die Sprache von Hilfe und Meldungen: Englisch, wenn die erste bevorzugte Sprache "
        "Englisch ist (etwa \\fBLANGUAGE=en\\fR), sonst Deutsch. Die Statuswörter der "
        "Ergebniszeilen (\\(Bqok\\(lq, \\(Bqübersprungen, Datei vorhanden\\(lq, "
        "\\(BqFehler: ...\\(lq) bleiben in jeder Sprache gleich, damit Skripte sie lesen können.\n");
    page += QStringLiteral(
        ".SH DATEIEN\n"
        ".TP\n/usr/share/bildsiegel/Bildsiegel1.png ... Bildsiegel10.png\n"
        "die Beispiel\\-Bildsiegel; liegen sie neben dem Programm, gelten jene\n"
        ".SH SIEHE AUCH\n.BR bildsiegel (1)\n");
    QFile out(QString::fromLocal8Bit(argv[2]));
    // Exits with 1 when the file cannot be opened or not every byte is written.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(page.toUtf8()) != page.toUtf8().size())
        return 1;
    return 0;
}
