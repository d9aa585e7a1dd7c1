/*
 * Builds the command line's options, writes its help text and turns its arguments into CliOptions.
 * The option list joins fixed options with every schema setting marked as an option, so help,
 * parsing and error wording all follow the schema. ParseCommandLine lets QCommandLineParser check
 * the arguments first, then walks them again in their given order to sort mark options to their
 * marks, because the parser keeps values but not order. Errors go through one `fail` that keeps
 * only the first message, and later checks still run. The order of checks therefore decides which
 * problem the user sees.
 */
#include "cli/CommandLine.h"

#include "language/UiLanguage.h"
#include "presets/PresetSettings.h"
#include "presets/PresetStore.h"
#include "settings/SettingSchema.h"
#include "textmark/TextTemplate.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <vector>

namespace bildsiegel::cli {

namespace {

// Returns a pointer into `options`, so that list must outlive every GivenOption that holds it.
// `name` comes without dashes and matches any alias, "h" as well as "help". Null means no option
// has that name.
const QCommandLineOption* OptionNamed(const QList<QCommandLineOption>& options, const QString& name) {
    for (const QCommandLineOption& option : options)
        if (option.names().contains(name))
            return &option;
    return nullptr;
}

// One option as the command line gives it.
struct GivenOption {
    QString argument;  // as typed
    QString spelled;   // with its dashes, without "=value"
    QString name;      // without the dashes
    QString value;     // empty for a switch
    const QCommandLineOption* known = nullptr;  // null: no option of that name
    bool valueInline = false;   // given as "--name=value"
    bool valueMissing = false;  // takes a value, but the arguments end
};

// The options in the order given, up to "--". QCommandLineParser keeps each option's
// values but not their order, and a mark option belongs to the mark it follows.
QList<GivenOption> OptionsInOrder(const QStringList& arguments, const QList<QCommandLineOption>& options) {
    QList<GivenOption> given;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // "--" ends the options: everything after it is a photograph, even when it starts with a
        // dash.
        if (argument == QLatin1String("--"))
            break;
        // Positional arguments and a lone "-" are not options. An argument already taken as a
        // value is skipped too, because `i` was advanced past it.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        GivenOption option;
        option.argument = argument;
        option.spelled = equals < 0 ? argument : argument.left(equals);
        // "--name" loses two dashes and "-name" loses one, since a single-dash word is read as a
        // long option.
        option.name = option.spelled.mid(option.spelled.startsWith(QLatin1String("--")) ? 2 : 1);
        option.known = OptionNamed(options, option.name);
        option.valueInline = equals >= 0;
        // Only an option with a value name takes a value. A switch given as "--recursive=1" takes
        // none but keeps `valueInline`, and ParseErrorMessage reports it.
        if (option.known && !option.known->valueName().isEmpty()) {
            if (equals >= 0)
                option.value = argument.mid(equals + 1);
            else if (i + 1 < arguments.size())
                option.value = arguments.at(++i);
            else
                option.valueMissing = true;
        }
        given.append(option);
    }
    return given;
}

// QCommandLineParser stops at the first wrong argument with an English text; this finds
// the same argument again and says what is wrong with it in the user's language.
QString ParseErrorMessage(const QCommandLineParser& parser, const QStringList& arguments,
                          const QList<QCommandLineOption>& options) {
    // Reports the first faulty option in the order given. That is normally the argument at which
    // the parser stopped.
    for (const GivenOption& option : OptionsInOrder(arguments, options)) {
        if (!option.known)
            return CommandLine::tr("Unbekannte Option „%1“.").arg(option.argument);
        if (option.valueMissing)
            return CommandLine::tr("Nach %1 fehlt der Wert.").arg(option.spelled);
        if (option.known->valueName().isEmpty() && option.valueInline)
            return CommandLine::tr("%1 nimmt keinen Wert.").arg(option.spelled);
    }
    // Falls back to the parser's English text for any error these three checks do not recognise.
    return parser.errorText();
}

// An option of one mark: a setting of the schema's "watermark" section, or its off switch.
struct MarkOption {
    const settings::Setting* setting = nullptr;
    bool off = false;
};

// A linear search over the schema, limited to mark settings that are options. The name may match a
// setting's key or its off switch. A result with a null `setting` means the name is no mark
// option, and ParseCommandLine uses that to leave the option out of the marks.
MarkOption MarkOptionNamed(const QString& name) {
    for (const settings::Setting& setting : settings::AllSettings()) {
        if (!setting.isOption || !IsMarkSetting(setting))
            continue;
        if (name == QLatin1String(setting.key))
            return {&setting, false};
        if (setting.offSwitch && name == QLatin1String(setting.offSwitch))
            return {&setting, true};
    }
    return {};
}

// What is wrong with `text` as the value of `setting`, naming the option.
QString ValueProblem(const settings::Setting& setting, const QString& text, const settings::ParseError& error,
                     UiLanguage language) {
    const QString key = QString::fromLatin1(setting.key);
    // A colour error is worded with the Colour setting's allowed values and names only the
    // offending part, whatever setting the value was given for.
    if (error.part == settings::ParseError::Part::Colour)
        return CommandLine::tr("--%1: unbekannte Farbe „%2“; erwartet %3.")
            .arg(key, error.offending, settings::Allowed(settings::SettingFor(settings::SettingId::Colour), language));
    // A Word setting lists the words it knows; every other type says what kind of value it needs.
    if (setting.type == settings::SettingType::Word)
        return CommandLine::tr("--%1 kennt „%2“ nicht; möglich: %3.").arg(key, text, settings::Allowed(setting, language));
    return CommandLine::tr("--%1 braucht %2, nicht „%3“.").arg(key, settings::Allowed(setting, language), text);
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

// The settings' descriptions are one line each: broken here at spaces to fit beside the
// options' column. Line breaks already in a text stay.
QString Wrapped(const QString& text, qsizetype width = 66) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            // A word starts a new line only when the line already holds text, so a word longer
            // than `width` stands alone, unbroken. Example with width 66: a 60-character line, one
            // space and a 6-letter word make 67, so the word starts the next line.
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                lines << line;
                line.clear();
            }
            // The first word on a line gets no leading space.
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        // Each paragraph's last line is kept even when empty, so blank lines in the text survive.
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QList<QCommandLineOption> Options() {
    // The help lists the options in this order: fixed ones first, then the schema's, then the
    // rest.
    QList<QCommandLineOption> options{
        {QStringLiteral("output"), CommandLine::tr("Zielordner; er muss schon vorhanden sein"), CommandLine::tr("ORDNER")},
        {QStringLiteral("watermark"),
         CommandLine::tr("das Bildsiegel, ein Bild oder eine SVG-Datei (Vorgabe:\n"
                         "Bildsiegel1.png neben dem Programm oder unter share/bildsiegel);\n"
                         "jedes weitere --watermark oder --text legt ein weiteres darüber"),
         CommandLine::tr("DATEI")},
    };
    // Every setting a preset holds, as the schema describes it.
    const UiLanguage language = InstalledUiLanguage();
    for (const settings::Setting& setting : settings::AllSettings()) {
        if (!setting.isOption)
            continue;
        // Each schema option is named by its key and described in the installed language.
        options.append({QString::fromLatin1(setting.key), settings::Description(setting, language),
                        settings::ValueName(setting, language)});
        // The off switch is a separate option built without a value name, so it takes no value.
        if (setting.offSwitch)
            options.append({QString::fromLatin1(setting.offSwitch), setting.offDescription.in(language)});
    }
    options += {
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
        {QStringLiteral("watch"),
         CommandLine::tr("Ordner beobachten: erst jedes Foto darin, dann jedes, das neu\n"
                         "hinzukommt, sobald es fertig geschrieben ist (Namen auf .part,\n"
                         ".tmp, .crdownload und versteckte Dateien erst nach dem\n"
                         "Umbenennen). Läuft bis Strg+C oder SIGTERM; Fotos mit vorhandenem\n"
                         "Ergebnis werden übersprungen, ein Neustart wiederholt also nichts"),
         CommandLine::tr("ORDNER")},
        {QStringLiteral("shard"),
         CommandLine::tr("nur Teil K von N nehmen (K von 1 bis N): die Fotos, deren Pfad\n"
                         "unter dem angegebenen Ordner (bei einzeln genannten Fotos der\n"
                         "Pfad wie angegeben) in diesen Teil fällt. N Aufrufe mit 1/N bis\n"
                         "N/N, auch auf verschiedenen Rechnern, nehmen jedes Foto genau\n"
                         "einmal"),
         QStringLiteral("K/N")},
        {QStringLiteral("report"),
         CommandLine::tr("einen Bericht des Laufs schreiben, JSON Lines: ein Objekt je Foto\n"
                         "und eines zum Schluss; \"-\" schreibt ihn auf die Standardausgabe\n"
                         "(die Ergebniszeilen gehen dann auf die Standardfehlerausgabe)"),
         CommandLine::tr("DATEI")},
        {{QStringLiteral("h"), QStringLiteral("help")}, CommandLine::tr("diese Hilfe")},
        {QStringLiteral("version"), CommandLine::tr("die Version des Programms")},
    };
    return options;
}

QString SeveralMarksText() {
    QStringList markOptions;
    for (const settings::Setting& setting : settings::AllSettings()) {
        // Text is left out of the list because --text itself starts a mark, like --watermark.
        if (!setting.isOption || !IsMarkSetting(setting) || setting.id == settings::SettingId::Text)
            continue;
        markOptions << QStringLiteral("--") + QLatin1String(setting.key);
        if (setting.offSwitch)
            markOptions << QStringLiteral("--") + QLatin1String(setting.offSwitch);
    }
    // Wrapped at 86 rather than 66, because this paragraph runs the full width rather than beside
    // the options' column.
    return Wrapped(CommandLine::tr("Mehrere Bildsiegel: Jedes --watermark DATEI und jedes --text VORLAGE beginnt ein "
                                   "weiteres, bis zu %1, gelegt in dieser Reihenfolge. Die Optionen eines Bildsiegels "
                                   "(%2) gelten für das, dem sie folgen; die vor dem ersten für das erste. Mit --preset "
                                   "ersetzen die genannten Bildsiegel die der Voreinstellung, das erste liegt dabei, wo "
                                   "und wie deren erstes lag; ohne ein genanntes Bildsiegel ändern die Optionen das "
                                   "erste der Voreinstellung. --save-preset speichert alle.")
                       .arg(kMaxMarks)
                       .arg(markOptions.join(QStringLiteral(", "))),
                   86) +
           QLatin1Char('\n') + CommandLine::tr("Ein Logo rechts unten und eine Zeile links unten:") + QLatin1Char('\n') +
           QStringLiteral("  ") + TwoMarksExample().replace(QStringLiteral(" --text"), QStringLiteral(" \\\n      --text")) +
           QLatin1Char('\n');
}

QString TwoMarksExample() {
    return CommandLine::tr("bildsiegel-cli --output ~/Ausgabe --watermark logo.png --position bottom-right --size 15 "
                           "--text \"© {Jahr} Anna Beispiel\" --position bottom-left --no-fit ~/Bilder");
}

// After a usage error the message matters, not 80 lines of help that scroll it away.
QString UsageHint() {
    // Keeps only the help text's first line, the first "Aufruf:" synopsis, above a pointer to
    // --help.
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
    // Descriptions start at column 22.
    constexpr qsizetype kColumn = 22;
    const auto addRow = [&text](const QString& spelling, const QString& description) {
        QString row = QStringLiteral("  ") + spelling;
        const QString indent(kColumn, QLatin1Char(' '));
        // A spelling shorter than the column is padded up to it; a longer one puts its description
        // on the next line, indented. Example: "  --output ORDNER" has 17 characters and gets 5
        // spaces.
        row += row.size() < kColumn ? QString(kColumn - row.size(), QLatin1Char(' ')) : QLatin1Char('\n') + indent;
        // Continuation lines of a wrapped description are indented to the same column.
        row += Wrapped(description).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
        text += row + QLatin1Char('\n');
    };
    for (const QCommandLineOption& option : Options())
        addRow(Spelling(option), option.description());
    // "--" is no QCommandLineOption, so its row is added by hand.
    addRow(QStringLiteral("--"), CommandLine::tr("alles Folgende sind Fotos, auch wenn es mit \"-\" beginnt"));
    text += QLatin1Char('\n') + SeveralMarksText();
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
    // Only the first message counts, and later checks keep running. Moving a check changes which
    // error the user is shown when several are wrong.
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
    // The parser takes its first argument as the program's name, so a name is put in front of the
    // real arguments.
    if (!parser.parse(QStringList{QStringLiteral("bildsiegel-cli")} + arguments)) {
        // A parse error is returned at once, before --help or --version are looked at.
        options.error = ParseErrorMessage(parser, arguments, known);
        return options;
    }
    // --help wins over --version and over any error found after parsing.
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
        // PresetPathFor resolves a name into the presets folder, while a path stays a path.
        const QString path = PresetPathFor(value("preset"));
        // A watermark that cannot be read fails the run, as with --watermark.
        if (const imaging::Result read = ReadPreset(path, preset, WatermarkFileCheck::ByTheRun); !read)
            fail(QStringLiteral("--preset: ") + read.message);
    }
    if (given("output"))
        request.outputFolder = value("output");
    // The marks. Every --watermark FILE or --text TEMPLATE starts one, and the mark options
    // that follow it (position, size, font, ...) are its own until the next one; those
    // before the first mark are the first mark's, so a call with one mark means what it
    // always did. Marks named here replace a preset's list, the first of them laid where
    // and how the preset's first mark was (so --preset with --watermark swaps only the
    // picture, as it always did); without a mark named, the options change the preset's
    // first mark.
    struct NamedMark {
        std::optional<GivenOption> start;  // --watermark or --text; none: the preset's first mark
        QList<GivenOption> options;
    };
    // Starts with one entry without a start, which collects the mark options given before the
    // first mark.
    std::vector<NamedMark> named(1);
    for (const GivenOption& option : OptionsInOrder(arguments, known)) {
        if (option.name == QLatin1String("watermark") || option.name == QLatin1String("text")) {
            // A start opens a new entry only when the current one already has a start. Example:
            // "--size 10 --watermark a.png --position x --text t" gives [{a.png: size, position},
            // {t: none}].
            if (named.back().start)
                named.emplace_back();
            named.back().start = option;
        } else if (MarkOptionNamed(option.name).setting) {
            named.back().options.append(option);
        }
    }
    // Too many marks is an error, and the list is cut to kMaxMarks so that nothing past the limit
    // is set below.
    if (named.size() > size_t(kMaxMarks)) {
        fail(CommandLine::tr("Auf ein Foto gehen höchstens %1 Bildsiegel; angegeben sind %2 (--watermark und --text).")
                 .arg(kMaxMarks)
                 .arg(named.size()));
        named.resize(size_t(kMaxMarks));
    }
    // Runs only when at least one mark was named. A fresh list of that many marks replaces the
    // preset's, and the first mark takes the preset's first mark's settings. `front()` needs the
    // preset to hold at least one mark. Without a named mark, `named` has one entry, which changes
    // preset mark 0.
    if (named.front().start) {
        std::vector<PresetMark> marks(named.size());
        marks.front().settings = preset.marks.front().settings;
        preset.marks = std::move(marks);
    }
    bool textGiven = false;
    const UiLanguage language = InstalledUiLanguage();
    for (size_t i = 0; i < named.size(); ++i) {
        const int mark = int(i);
        PresetWatermark& watermark = preset.marks[i].watermark;
        QList<GivenOption> markOptions = named[i].options;
        if (const std::optional<GivenOption>& start = named[i].start) {
            if (start->name == QLatin1String("watermark")) {
                const QString& file = start->value;
                // An empty file name stays empty rather than becoming the current folder; any
                // other name is made absolute against the current folder.
                watermark = {PresetWatermark::Kind::File, 1, file.isEmpty() ? file : QFileInfo(file).absoluteFilePath()};
            } else {
                // A text brings a style of its own, from the defaults, not a preset's.
                textGiven = true;
                watermark = {PresetWatermark::Kind::Text, 1, {}, {}};
                // The template then goes through SetFromText like any other text setting, ahead of
                // the mark's other options.
                markOptions.prepend(*start);  // the template is the setting "text"
            }
        }
        QSet<QString> seen;
        for (const GivenOption& option : markOptions) {
            // Every option here was matched by MarkOptionNamed, or is the prepended --text, which
            // the schema holds as a mark setting. `setting` is therefore not null.
            const auto [setting, off] = MarkOptionNamed(option.name);
            const QString key = QString::fromLatin1(setting->key);
            // Records names as typed, key or off switch, for the conflict checks after this loop.
            seen.insert(option.name);
            // A text-only option on a picture mark is rejected and not applied.
            if (setting->onlyWith && watermark.kind != PresetWatermark::Kind::Text) {
                fail(CommandLine::tr("--%1 gilt nur zusammen mit --%2.").arg(key, QString::fromLatin1(setting->onlyWith)));
                continue;
            }
            QString text = option.value;
            // A switch's value comes from the name used, since a switch carries no value of its
            // own.
            if (setting->type == settings::SettingType::Switch)
                text = off ? QStringLiteral("false") : QStringLiteral("true");
            // A shell passes no line break easily: a backslash and an n start a new line.
            if (setting->type == settings::SettingType::Template)
                text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            // `mark` selects which of the preset's marks the setting changes.
            if (const std::optional<settings::ParseError> error = SetFromText(preset, *setting, text, mark))
                fail(ValueProblem(*setting, text, *error, language));
        }
        // Checked per mark: a setting and its off switch clash only within one mark, not across
        // two marks.
        for (const settings::Setting& setting : settings::AllSettings())
            if (setting.offSwitch && seen.contains(QLatin1String(setting.key)) &&
                seen.contains(QLatin1String(setting.offSwitch)))
                fail(CommandLine::tr("--%1 und --%2 schließen einander aus.")
                         .arg(QLatin1String(setting.key), QLatin1String(setting.offSwitch)));
        if ((seen.contains(QStringLiteral("size")) || seen.contains(QStringLiteral("size-of"))) &&
            seen.contains(QStringLiteral("no-fit")))
            fail(CommandLine::tr("--size und --size-of gelten nur beim Anpassen an das Bild, nicht mit --no-fit."));
        // Only a template given here is parsed in full. A preset's text mark is checked further
        // down, and only for being blank.
        if (named[i].start && watermark.kind == PresetWatermark::Kind::Text)
            if (const textmark::ParsedTemplate parsed = textmark::ParseTemplate(watermark.text.templateText); !parsed.ok())
                fail(QStringLiteral("--text: ") + parsed.error);
    }

    // The run's own settings: the written files and their rights.
    for (const settings::Setting& setting : settings::AllSettings()) {
        // Run settings are read from the parser, not in order. An option given twice yields its
        // last value.
        if (!setting.isOption || IsMarkSetting(setting))
            continue;
        const QString key = QString::fromLatin1(setting.key);
        if (setting.type == settings::SettingType::Switch) {
            const bool on = given(setting.key);
            const bool off = setting.offSwitch && given(setting.offSwitch);
            // When neither name is given, the preset's value stays.
            if (on && off)
                fail(CommandLine::tr("--%1 und --%2 schließen einander aus.").arg(key, QString::fromLatin1(setting.offSwitch)));
            else if (on || off)
                SetFromText(preset, setting, on ? QStringLiteral("true") : QStringLiteral("false"));
            continue;
        }
        // An option not given leaves the preset's value unchanged.
        if (!given(setting.key))
            continue;
        const QString text = value(setting.key);
        if (const std::optional<settings::ParseError> error = SetFromText(preset, setting, text))
            fail(ValueProblem(setting, text, *error, language));
    }
    if (given("suffix")) {
        // Only the suffix is checked, so that other output choices from a preset are not blamed on
        // --suffix.
        OutputChoices suffixOnly;
        suffixOnly.nameSuffix = preset.output.nameSuffix;
        if (const QString problem = OutputChoicesProblem(suffixOnly); !problem.isEmpty())
            fail(QStringLiteral("--suffix: ") + problem);
    }
    if (given("format"))
        if (const QString problem = OutputChoicesProblem(preset.output); !problem.isEmpty())
            fail(QStringLiteral("--format: ") + problem);
    if (given("jobs")) {
        bool ok = false;
        const int jobs = value("jobs").toInt(&ok);
        // Any value outside 1..256, or one that is not a number, fails and leaves
        // `request.workers` unchanged.
        if (ok && jobs >= 1 && jobs <= 256)
            request.workers = jobs;
        else
            fail(CommandLine::tr("--jobs braucht eine ganze Zahl von 1 bis 256, nicht „%1“.").arg(value("jobs")));
    }
    // An example mark's file is found by main(), beside the program.
    request.marks = MarkChoicesOf(preset, QString());
    // An example mark's file is cleared, so main() can look for it beside the program.
    for (size_t i = 0; i < preset.marks.size(); ++i)
        if (preset.marks[i].watermark.kind == PresetWatermark::Kind::Example)
            request.marks[i].file.clear();
    request.output = preset.output;
    if (given("save-preset")) {
        const QString target = value("save-preset");
        options.savePreset = PresetPathFor(target);
        // PresetPathFor returns a path unchanged, so only a plain name is checked as a name.
        if (options.savePreset != target)  // a name, not a path
            if (const QString problem = PresetNameProblem(target); !problem.isEmpty())
                fail(QStringLiteral("--save-preset: ") + problem);
        // Returning here skips every check on photographs, lists and the output folder; errors
        // found so far still stand.
        return options;  // nothing is processed: no output folder or photo needed
    }
    // Every photograph would be written without its mark.
    for (const MarkChoice& mark : request.marks)
        if (mark.text)
            if (const QString blank = textmark::BlankTemplateProblem(textmark::ParseTemplate(mark.text->templateText));
                !blank.isEmpty())
                fail((textGiven ? QStringLiteral("--text: ") : QStringLiteral("--preset: ")) + blank);
    options.recursive = parser.isSet(QStringLiteral("recursive"));
    options.fileLists = parser.values(QStringLiteral("files-from"));
    options.nullSeparated = parser.isSet(QStringLiteral("null"));
    if (given("report")) {
        options.report = value("report");
        // "--report=" gives an empty value, which is refused.
        if (options.report.isEmpty())
            fail(CommandLine::tr("--report braucht einen Dateinamen oder \"-\"."));
    }
    if (options.nullSeparated && options.fileLists.isEmpty())
        fail(CommandLine::tr("--null gilt nur zusammen mit --files-from."));
    // Standard input can be read as a list only once.
    if (options.fileLists.count(QStringLiteral("-")) > 1)
        fail(CommandLine::tr("Die Standardeingabe kann nur einmal mit --files-from gelesen werden."));
    if (parser.isSet(QStringLiteral("shard"))) {
        options.shard = ParseShard(value("shard"));
        if (!options.shard)
            fail(CommandLine::tr("--shard braucht K/N mit ganzen Zahlen 1 ≤ K ≤ N, etwa 2/4, nicht „%1“.")
                     .arg(value("shard")));
    }
    if (parser.isSet(QStringLiteral("watch"))) {
        options.watchFolder = value("watch");
        // A watch folder replaces photographs and lists, so giving both is an error.
        if (!options.inputs.isEmpty() || !options.fileLists.isEmpty())
            fail(CommandLine::tr("--watch nimmt die Fotos aus seinem Ordner; weitere Fotos oder Listen gehen nicht."));
        else if (options.watchFolder.isEmpty() || !QFileInfo(options.watchFolder).isDir())
            fail(CommandLine::tr("Der beobachtete Ordner „%1“ existiert nicht oder ist kein Ordner.")
                     .arg(QDir::toNativeSeparators(options.watchFolder)));
        // A renamed result would be written again after every restart.
        else if (request.output.onConflict != imaging::NameConflict::Skip)
            fail(CommandLine::tr("--watch gilt nur mit --on-conflict skip: das Vorhandensein des Ergebnisses zeigt, "
                                 "was schon erledigt ist."));
    }

    // These last checks appear only when nothing earlier failed, because `fail` keeps the first
    // message.
    if (request.outputFolder.isEmpty())
        fail(CommandLine::tr("Der Zielordner fehlt (--output ORDNER)."));
    if (options.inputs.isEmpty() && options.fileLists.isEmpty() && options.watchFolder.isEmpty())
        fail(CommandLine::tr("Es ist kein Foto angegeben."));
    return options;
}

}  // namespace bildsiegel::cli
