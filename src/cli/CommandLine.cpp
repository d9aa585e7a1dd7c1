#include "cli/CommandLine.h"

#include "presets/PresetStore.h"
#include "presets/SettingNames.h"
#include "textmark/TextTemplate.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace bildsiegel::cli {

namespace {

// "2,5" and "2.5" alike, whatever the locale: tenths of a percent, or nothing when the
// value is not a multiple of 0.1 from 0 to 25.
std::optional<int> MarginPerMille(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,3}(\\.[0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const double tenths = text.toDouble() * 10.0;
    const double whole = std::round(tenths);
    if (std::abs(tenths - whole) > 1e-6 || whole > kMaxMarginPerMille)
        return std::nullopt;
    return static_cast<int>(whole);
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
        {QStringLiteral("quality"),
         CommandLine::tr("JPEG-Qualität: source (Vorgabe) übernimmt die des Originals und\n"
                         "lässt alles außerhalb des Bildsiegels unverändert; 1 bis 100\n"
                         "kodiert das ganze Foto mit dieser Qualität neu"),
         QStringLiteral("Q")},
        {QStringLiteral("size"),
         CommandLine::tr("Größe des Bildsiegels in Prozent, 1 bis 100, gemessen an --size-of;\n"
                         "nur beim Anpassen an das Bild (Vorgabe: 100)"),
         QStringLiteral("P")},
        {QStringLiteral("size-of"),
         CommandLine::tr("image: Breite und Höhe des Bildes (Vorgabe); short-side: die\n"
                         "kürzere Seite, so wird das Bildsiegel auf Hoch- und Querformat\n"
                         "gleich groß"),
         QStringLiteral("image|short-side")},
        {QStringLiteral("margin"),
         CommandLine::tr("Abstand vom Rand in Prozent der kürzeren Seite, 0 bis 25 in\n"
                         "Schritten von 0,1 (Punkt oder Komma); zugleich der Abstand\n"
                         "zwischen den Kacheln (Vorgabe: 0)"),
         QStringLiteral("M")},
        {QStringLiteral("tile"), CommandLine::tr("das Bildsiegel über das ganze Bild wiederholen (Kacheln)")},
        {QStringLiteral("text"),
         CommandLine::tr("statt eines Bildsiegels dieser Text; \\n trennt Zeilen. Felder\n"
                         "aus den Daten jedes Fotos: {Jahr} {Datum} {Uhrzeit} {Fotograf}\n"
                         "{Copyright} {Kamera} {Objektiv} {Titel} {Dateiname};\n"
                         "{{ und }} für Klammern"),
         CommandLine::tr("VORLAGE")},
        {QStringLiteral("font"), CommandLine::tr("Schrift des Textes (Vorgabe: \"DejaVu Sans:Bold\")"),
         CommandLine::tr("FAMILIE[:SCHNITT]")},
        {QStringLiteral("font-size"),
         CommandLine::tr("Schriftgröße in Pixeln, wenn der Text nicht angepasst wird\n"
                         "(--no-fit; Vorgabe: 64)"),
         QStringLiteral("PX")},
        {QStringLiteral("color"), CommandLine::tr("Farbe des Textes mit Deckkraft (Vorgabe: #FFFFFF)"),
         QStringLiteral("#RRGGBB[AA]")},
        {QStringLiteral("outline"),
         CommandLine::tr("Umriss um den Text, Breite in Prozent der Schriftgröße (0 bis 25)\n"
                         "und Farbe (Vorgabe: keiner; Farbe #000000)"),
         CommandLine::tr("BREITE[,#RRGGBB[AA]]")},
        {QStringLiteral("align"), CommandLine::tr("Ausrichtung der Zeilen (Vorgabe: center)"),
         QStringLiteral("left|center|right")},
        {QStringLiteral("max-size"),
         CommandLine::tr("die längste Seite jedes Fotos auf höchstens N Pixel verkleinern\n"
                         "(Lanczos-3, nie vergrößert; Vorgabe: 0, Originalgröße)"),
         QStringLiteral("N")},
        {QStringLiteral("suffix"),
         CommandLine::tr("Namenszusatz vor der Endung: IMG_0001_bildsiegel.jpg\n"
                         "(Vorgabe: keiner)"),
         CommandLine::tr("TEXT")},
        {QStringLiteral("on-conflict"),
         CommandLine::tr("wenn der Name vergeben ist: skip (überspringen, Vorgabe) oder\n"
                         "rename (erster freier Name \"IMG_0001 (2).jpg\"); nie überschrieben"),
         QStringLiteral("skip|rename")},
        {QStringLiteral("metadata"),
         CommandLine::tr("all (alles behalten, Vorgabe), no-gps (ohne GPS-Position) oder\n"
                         "minimal (nur Urheber und Copyright)"),
         QStringLiteral("all|no-gps|minimal")},
        {QStringLiteral("format"),
         CommandLine::tr("Format jeder Ausgabe: same (das des Fotos, Vorgabe), jpg, png,\n"
                         "webp oder tif; die Endung ändert sich mit"),
         QStringLiteral("F")},
        {QStringLiteral("preset"),
         CommandLine::tr("die Einstellungen einer Voreinstellung; weitere Optionen ändern\n"
                         "nur ihre eine Einstellung. NAME sucht im Ordner\n"
                         "~/.config/Bildsiegel/Voreinstellungen, eine DATEI (mit \"/\"\n"
                         "oder auf .ini) wird direkt gelesen"),
         CommandLine::tr("NAME|DATEI")},
        {QStringLiteral("save-preset"),
         CommandLine::tr("die geltenden Einstellungen als Voreinstellung speichern (NAME\n"
                         "oder DATEI wie bei --preset) und nichts weiter tun"),
         CommandLine::tr("NAME|DATEI")},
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

// After a usage error the message matters, not 80 lines of help that scroll it away.
QString UsageHint() {
    return UsageText().section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n') +
           CommandLine::tr("Mehr dazu: bildsiegel-cli --help") + QLatin1Char('\n');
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
        "\"übersprungen, Datei vorhanden\" oder \"Fehler: ...\"); gab --on-conflict rename\n"
        "dem Foto einen neuen Namen, folgt dieser nach einem weiteren Tabulator. Tabulator\n"
        "und Zeilenumbruch im Dateinamen erscheinen als \\t und \\n. Ist die\n"
        "Standardfehlerausgabe ein Terminal, steht dort der Fortschritt (12/480  ETA 0:41).\n"
        "Rückgabewert: 0 alle Fotos geschrieben oder übersprungen, 1 mindestens ein Foto\n"
        "fehlgeschlagen oder die Ausgabe nicht schreibbar, 2 fehlerhafter Aufruf, 130 bzw. 143\n"
        "abgebrochen mit Strg+C (SIGINT) bzw. SIGTERM: laufende Fotos werden fertig\n"
        "geschrieben, keine weiteren begonnen.\n");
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
    Preset& preset = options.preset;
    options.inputs = parser.positionalArguments();
    const auto given = [&parser](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    const auto value = [&parser](const char* name) { return parser.value(QString::fromLatin1(name)); };
    // A preset first, so that every option given as well overrides its one setting.
    if (given("preset")) {
        const QString path = PresetPathFor(value("preset"));
        if (const imaging::Result read = ReadPreset(path, preset); !read)
            fail(QStringLiteral("--preset: ") + read.message);
    }
    if (given("output"))
        request.outputFolder = value("output");
    if (given("watermark")) {
        const QString file = value("watermark");
        preset.watermark = {PresetWatermark::Kind::File, 1, file.isEmpty() ? file : QFileInfo(file).absoluteFilePath()};
    }
    if (given("position")) {
        if (const auto anchor = AnchorNamed(value("position")))
            preset.settings.anchor = *anchor;
        else
            fail(CommandLine::tr("Unbekannte Position „%1“.").arg(value("position")));
    }
    if (given("visibility")) {
        bool ok = false;
        const int visibility = value("visibility").toInt(&ok);
        if (ok && visibility >= 0 && visibility <= 255)
            preset.settings.visibility = visibility;
        else
            fail(CommandLine::tr("Die Sichtbarkeit muss eine ganze Zahl von 0 bis 255 sein, nicht „%1“.")
                     .arg(value("visibility")));
    }
    if (given("quality")) {
        bool ok = false;
        const int quality = value("quality").toInt(&ok);
        if (value("quality") == QLatin1String("source"))
            preset.jpegQuality.reset();
        else if (ok && quality >= 1 && quality <= 100)
            preset.jpegQuality = quality;
        else
            fail(CommandLine::tr("--quality braucht „source“ oder eine ganze Zahl von 1 bis 100, nicht „%1“.")
                     .arg(value("quality")));
    }
    if (given("jobs")) {
        bool ok = false;
        const int jobs = value("jobs").toInt(&ok);
        if (ok && jobs >= 1 && jobs <= 256)
            request.workers = jobs;
        else
            fail(CommandLine::tr("--jobs braucht eine ganze Zahl von 1 bis 256, nicht „%1“.").arg(value("jobs")));
    }
    const bool fit = given("fit");
    const bool noFit = given("no-fit");
    if (fit && noFit)
        fail(CommandLine::tr("--fit und --no-fit schließen einander aus."));
    else if (fit || noFit)
        preset.settings.fitToPhoto = fit;
    if (given("shadow"))
        preset.settings.shadow = true;
    if ((given("size") || given("size-of")) && noFit)
        fail(CommandLine::tr("--size und --size-of gelten nur beim Anpassen an das Bild, nicht mit --no-fit."));
    if (given("size")) {
        bool ok = false;
        const int percent = value("size").toInt(&ok);
        if (ok && percent >= kMinSizePercent && percent <= kMaxSizePercent)
            preset.settings.sizePercent = percent;
        else
            fail(CommandLine::tr("--size braucht eine ganze Zahl von %1 bis %2, nicht „%3“.")
                     .arg(kMinSizePercent)
                     .arg(kMaxSizePercent)
                     .arg(value("size")));
    }
    if (given("size-of")) {
        if (value("size-of") == QLatin1String("image"))
            preset.settings.sizeReference = SizeReference::Photo;
        else if (value("size-of") == QLatin1String("short-side"))
            preset.settings.sizeReference = SizeReference::ShorterSide;
        else
            fail(CommandLine::tr("--size-of kennt „%1“ nicht; möglich: image, short-side.").arg(value("size-of")));
    }
    if (given("margin")) {
        if (const auto perMille = MarginPerMille(value("margin")))
            preset.settings.marginPerMille = *perMille;
        else
            fail(CommandLine::tr("--margin braucht eine Zahl von 0 bis 25 in Schritten von 0,1, nicht „%1“.")
                     .arg(value("margin")));
    }
    if (given("tile"))
        preset.settings.tile = true;

    if (given("max-size")) {
        bool ok = false;
        const int side = value("max-size").toInt(&ok);
        if (ok && side >= 0 && side <= kMaxLongestSide)
            preset.output.maxLongestSide = side;
        else
            fail(CommandLine::tr("--max-size braucht eine ganze Zahl von 0 bis %1, nicht „%2“.")
                     .arg(kMaxLongestSide)
                     .arg(value("max-size")));
    }
    if (given("suffix")) {
        OutputChoices suffixOnly;
        suffixOnly.nameSuffix = value("suffix");
        if (const QString problem = OutputChoicesProblem(suffixOnly); problem.isEmpty())
            preset.output.nameSuffix = suffixOnly.nameSuffix;
        else
            fail(QStringLiteral("--suffix: ") + problem);
    }
    const auto word = [&](const char* name, auto named, QString (*names)(), auto& target) {
        if (!given(name))
            return;
        if (const auto found = named(value(name)))
            target = *found;
        else
            fail(CommandLine::tr("--%1 kennt „%2“ nicht; möglich: %3.")
                     .arg(QString::fromLatin1(name), value(name), names()));
    };
    word("on-conflict", &NameConflictNamed, &NameConflictNames, preset.output.onConflict);
    word("metadata", &MetadataChoiceNamed, &MetadataChoiceNames, preset.output.metadata);
    word("format", &OutputFormatNamed, &OutputFormatNames, preset.output.format);
    if (given("format"))
        if (const QString problem = OutputChoicesProblem(preset.output); !problem.isEmpty())
            fail(QStringLiteral("--format: ") + problem);

    const bool textGiven = given("text");
    if (textGiven && given("watermark"))
        fail(CommandLine::tr("--text und --watermark schließen einander aus."));
    for (const char* styleOption : {"font", "font-size", "color", "outline", "align"})
        if (given(styleOption) && !textGiven)
            fail(CommandLine::tr("--%1 gilt nur zusammen mit --text.").arg(QString::fromLatin1(styleOption)));
    if (textGiven) {
        textmark::TextMark mark;
        // A shell passes no line break easily: a backslash and an n start a new line.
        mark.templateText = value("text").replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        if (const textmark::ParsedTemplate parsed = textmark::ParseTemplate(mark.templateText); !parsed.ok())
            fail(QStringLiteral("--text: ") + parsed.error);
        textmark::TextMarkStyle& style = mark.style;
        if (given("font")) {
            const QString font = value("font");
            style.family = font.section(QLatin1Char(':'), 0, 0).trimmed();
            style.styleName = font.contains(QLatin1Char(':')) ? font.section(QLatin1Char(':'), 1).trimmed() : QString();
            if (style.family.isEmpty())
                fail(CommandLine::tr("--font braucht einen Schriftnamen, nicht „%1“.").arg(font));
        }
        if (given("font-size")) {
            bool ok = false;
            const int size = value("font-size").toInt(&ok);
            if (ok && size >= textmark::kMinFontPixelSize && size <= textmark::kMaxFontPixelSize)
                style.fontPixelSize = size;
            else
                fail(CommandLine::tr("--font-size braucht eine ganze Zahl von %1 bis %2, nicht „%3“.")
                         .arg(textmark::kMinFontPixelSize)
                         .arg(textmark::kMaxFontPixelSize)
                         .arg(value("font-size")));
        }
        if (given("color")) {
            if (const auto colour = ColourNamed(value("color")))
                style.colour = *colour;
            else
                fail(CommandLine::tr("--color: unbekannte Farbe „%1“; erwartet #RRGGBB oder #RRGGBBAA.").arg(value("color")));
        }
        if (given("outline")) {
            const QString outline = value("outline");
            bool ok = false;
            const double width = outline.section(QLatin1Char(','), 0, 0).trimmed().toDouble(&ok);
            if (!ok || width < 0 || width > textmark::kMaxOutlinePercent)
                fail(CommandLine::tr("--outline braucht eine Breite von 0 bis %1 (Prozent), nicht „%2“.")
                         .arg(textmark::kMaxOutlinePercent)
                         .arg(outline));
            else
                style.outlinePercent = width;
            if (outline.contains(QLatin1Char(','))) {
                const QString colourText = outline.section(QLatin1Char(','), 1).trimmed();
                if (const auto colour = ColourNamed(colourText))
                    style.outlineColour = *colour;
                else
                    fail(CommandLine::tr("--outline: unbekannte Farbe „%1“; erwartet #RRGGBB oder #RRGGBBAA.")
                             .arg(colourText));
            }
        }
        if (given("align")) {
            if (const auto alignment = AlignmentNamed(value("align")))
                style.alignment = *alignment;
            else
                fail(CommandLine::tr("--align kennt „%1“ nicht; möglich: left, center, right.").arg(value("align")));
        }
        request.textMark = mark;
    }
    if (request.textMark)  // --text overrides a preset's watermark, and is what --save-preset keeps
        preset.watermark = {PresetWatermark::Kind::Text, 1, {}, *request.textMark};

    request.settings = preset.settings;
    request.output = preset.output;
    request.jpegQuality = preset.jpegQuality;
    if (preset.watermark.kind == PresetWatermark::Kind::File)
        request.watermarkFile = preset.watermark.file;
    if (preset.watermark.kind == PresetWatermark::Kind::Text)
        request.textMark = preset.watermark.text;
    if (given("save-preset")) {
        const QString target = value("save-preset");
        options.savePreset = PresetPathFor(target);
        if (options.savePreset != target)  // a name, not a path
            if (const QString problem = PresetNameProblem(target); !problem.isEmpty())
                fail(QStringLiteral("--save-preset: ") + problem);
        return options;  // nothing is processed: no output folder or photo needed
    }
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
