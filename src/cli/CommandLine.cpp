#include "cli/CommandLine.h"

#include <QCommandLineParser>

#include <optional>

namespace bildsiegel::cli {

namespace {

std::optional<WatermarkAnchor> AnchorNamed(const QString& name) {
    static const struct {
        const char* name;
        WatermarkAnchor anchor;
    } kAnchors[] = {
        {"top-left", WatermarkAnchor::TopLeft},         {"top-center", WatermarkAnchor::TopCenter},
        {"top-right", WatermarkAnchor::TopRight},       {"middle-left", WatermarkAnchor::MiddleLeft},
        {"center", WatermarkAnchor::Center},            {"middle-right", WatermarkAnchor::MiddleRight},
        {"bottom-left", WatermarkAnchor::BottomLeft},   {"bottom-center", WatermarkAnchor::BottomCenter},
        {"bottom-right", WatermarkAnchor::BottomRight},
    };
    for (const auto& entry : kAnchors)
        if (name == QLatin1String(entry.name))
            return entry.anchor;
    return std::nullopt;
}

const QCommandLineOption* OptionNamed(const QList<QCommandLineOption>& options, const QString& name) {
    for (const QCommandLineOption& option : options)
        if (option.names().contains(name))
            return &option;
    return nullptr;
}

// QCommandLineParser stops at the first wrong argument with an English text; this finds
// the same argument again and says what is wrong with it in the user's language.
QString ParseErrorMessage(const QCommandLineParser& parser, const QStringList& arguments,
                          const QList<QCommandLineOption>& options) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString spelled = equals < 0 ? argument : argument.left(equals);
        const QString name = spelled.mid(spelled.startsWith(QLatin1String("--")) ? 2 : 1);
        const QCommandLineOption* option = OptionNamed(options, name);
        if (!option)
            return CommandLine::tr("Unbekannte Option „%1“.").arg(argument);
        const bool takesValue = !option->valueName().isEmpty();
        if (takesValue && equals < 0) {
            if (i + 1 >= arguments.size())
                return CommandLine::tr("Nach %1 fehlt der Wert.").arg(spelled);
            ++i;
        } else if (!takesValue && equals >= 0) {
            return CommandLine::tr("%1 nimmt keinen Wert.").arg(spelled);
        }
    }
    return parser.errorText();
}

// "-h, --help", "--output ORDNER": single letters take one dash, words two.
QString Spelling(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString spelling = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        spelling += QLatin1Char(' ') + option.valueName();
    return spelling;
}

}  // namespace

QList<QCommandLineOption> Options() {
    return {
        {QStringLiteral("output"), CommandLine::tr("Zielordner; er muss schon vorhanden sein"), CommandLine::tr("ORDNER")},
        {QStringLiteral("watermark"),
         CommandLine::tr("das Bildsiegel (Vorgabe: Bildsiegel1.png neben dem Programm\n"
                         "oder unter share/bildsiegel)"),
         CommandLine::tr("DATEI")},
        {QStringLiteral("position"),
         CommandLine::tr("top-left, top-center, top-right, middle-left, center,\n"
                         "middle-right, bottom-left, bottom-center oder bottom-right\n"
                         "(Vorgabe: center)"),
         QStringLiteral("P")},
        {QStringLiteral("visibility"), CommandLine::tr("Sichtbarkeit des Bildsiegels, 0 bis 255 (Vorgabe: 150)"),
         QStringLiteral("N")},
        {QStringLiteral("fit"), CommandLine::tr("Größe an Bild anpassen (Vorgabe)")},
        {QStringLiteral("no-fit"), CommandLine::tr("Größe behalten; nur ein zu großes Bildsiegel wird verkleinert")},
        {QStringLiteral("shadow"), CommandLine::tr("weicher Schatten um das Bildsiegel")},
        {QStringLiteral("jobs"), CommandLine::tr("so viele Fotos gleichzeitig (Vorgabe: eines je Prozessorkern)"),
         QStringLiteral("N")},
        {QStringLiteral("recursive"),
         CommandLine::tr("aus einem Ordner auch die Unterordner nehmen; ihr Baum\n"
                         "entsteht unter dem Zielordner neu")},
        {QStringLiteral("files-from"),
         CommandLine::tr("die Fotos (oder Ordner) aus einer Liste, ein Pfad je Zeile;\n"
                         "\"-\" liest die Standardeingabe"),
         CommandLine::tr("LISTE")},
        {QStringLiteral("null"), CommandLine::tr("die Pfade der Liste sind durch NUL-Zeichen getrennt\n"
                                                 "(wie von find -print0)")},
        {{QStringLiteral("h"), QStringLiteral("help")}, CommandLine::tr("diese Hilfe")},
        {QStringLiteral("version"), CommandLine::tr("die Version des Programms")},
    };
}

QString UsageText() {
    QString text = CommandLine::tr(
        "Aufruf: bildsiegel-cli --output ORDNER [OPTION...] FOTO|ORDNER...\n"
        "        bildsiegel-cli --output ORDNER [OPTION...] --files-from LISTE [--null]\n"
        "\n"
        "Legt das Bildsiegel auf jedes Foto und schreibt das Ergebnis unter dem Dateinamen des\n"
        "Fotos in den Zielordner. Vorhandene Dateien werden nie überschrieben. Ein Ordner steht\n"
        "für die Fotos darin, in der Reihenfolge, in der das Fenster sie zeigt.\n"
        "\n");
    constexpr qsizetype kColumn = 22;
    const auto addRow = [&text](const QString& spelling, const QString& description) {
        QString row = QStringLiteral("  ") + spelling;
        const QString indent(kColumn, QLatin1Char(' '));
        row += row.size() < kColumn ? QString(kColumn - row.size(), QLatin1Char(' ')) : QLatin1Char('\n') + indent;
        row += QString(description).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
        text += row + QLatin1Char('\n');
    };
    for (const QCommandLineOption& option : Options())
        addRow(Spelling(option), option.description());
    addRow(QStringLiteral("--"), CommandLine::tr("alles Folgende sind Fotos, auch wenn es mit \"-\" beginnt"));
    text += CommandLine::tr(
        "\n"
        "Ausgabe: je Foto eine Zeile mit Dateiname, Tabulator und Status (\"ok\",\n"
        "\"übersprungen, Datei vorhanden\" oder \"Fehler: ...\"); Tabulator und Zeilenumbruch\n"
        "im Dateinamen erscheinen als \\t und \\n. Ist die Standardfehlerausgabe ein Terminal,\n"
        "steht dort der Fortschritt (12/480  ETA 0:41).\n"
        "Rückgabewert: 0 alle Fotos geschrieben oder übersprungen, 1 mindestens ein Foto\n"
        "fehlgeschlagen, 2 fehlerhafter Aufruf.\n");
    return text;
}

CliOptions ParseCommandLine(const QStringList& arguments) {
    CliOptions options;
    auto fail = [&options](const QString& message) {
        if (options.error.isEmpty())
            options.error = message;
    };

    const QList<QCommandLineOption> known = Options();
    QCommandLineParser parser;
    // "-h" and "--help" alike; a single dash never bundles letters, so "-x.png" is one
    // unknown option rather than five.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(known);
    if (!parser.parse(QStringList{QStringLiteral("bildsiegel-cli")} + arguments)) {
        options.error = ParseErrorMessage(parser, arguments, known);
        return options;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        options.help = true;
        return options;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        options.version = true;
        return options;
    }

    BatchRequest& request = options.request;
    options.inputs = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("output")))
        request.outputFolder = parser.value(QStringLiteral("output"));
    if (parser.isSet(QStringLiteral("watermark")))
        request.watermarkFile = parser.value(QStringLiteral("watermark"));
    if (parser.isSet(QStringLiteral("position"))) {
        const QString value = parser.value(QStringLiteral("position"));
        if (const auto anchor = AnchorNamed(value))
            request.settings.anchor = *anchor;
        else
            fail(CommandLine::tr("Unbekannte Position „%1“.").arg(value));
    }
    if (parser.isSet(QStringLiteral("visibility"))) {
        const QString value = parser.value(QStringLiteral("visibility"));
        bool ok = false;
        const int visibility = value.toInt(&ok);
        if (ok && visibility >= 0 && visibility <= 255)
            request.settings.visibility = visibility;
        else
            fail(CommandLine::tr("Die Sichtbarkeit muss eine ganze Zahl von 0 bis 255 sein, nicht „%1“.").arg(value));
    }
    if (parser.isSet(QStringLiteral("jobs"))) {
        const QString value = parser.value(QStringLiteral("jobs"));
        bool ok = false;
        const int jobs = value.toInt(&ok);
        if (ok && jobs >= 1 && jobs <= 256)
            request.workers = jobs;
        else
            fail(CommandLine::tr("--jobs braucht eine ganze Zahl von 1 bis 256, nicht „%1“.").arg(value));
    }
    const bool fit = parser.isSet(QStringLiteral("fit"));
    const bool noFit = parser.isSet(QStringLiteral("no-fit"));
    if (fit && noFit)
        fail(CommandLine::tr("--fit und --no-fit schließen einander aus."));
    else if (fit || noFit)
        request.settings.fitToPhoto = fit;
    if (parser.isSet(QStringLiteral("shadow")))
        request.settings.shadow = true;
    options.recursive = parser.isSet(QStringLiteral("recursive"));
    options.fileLists = parser.values(QStringLiteral("files-from"));
    options.nullSeparated = parser.isSet(QStringLiteral("null"));
    if (options.nullSeparated && options.fileLists.isEmpty())
        fail(CommandLine::tr("--null gilt nur zusammen mit --files-from."));
    if (options.fileLists.count(QStringLiteral("-")) > 1)
        fail(CommandLine::tr("Die Standardeingabe kann nur einmal mit --files-from gelesen werden."));

    if (request.outputFolder.isEmpty())
        fail(CommandLine::tr("Der Zielordner fehlt (--output ORDNER)."));
    if (options.inputs.isEmpty() && options.fileLists.isEmpty())
        fail(CommandLine::tr("Es ist kein Foto angegeben."));
    return options;
}

}  // namespace bildsiegel::cli
