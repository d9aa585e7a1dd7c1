/*
 * Reads and writes a preset as a small UTF-8 text of [section] headers and key = value lines.
 * ReadPreset parses the file into a flat "section/key" hash, counts the numbered watermark
 * sections and lets Reader fill a copy of the caller's preset from every schema setting. It then
 * checks the suffix, text templates and watermark files, and it replaces the caller's preset only
 * if nothing failed. WritePreset builds text of the same shape: first the mark sections, then the
 * run's sections in schema order. It quotes and escapes values so that Parse, Unquoted and
 * Unescaped restore them, and it saves through QSaveFile with an fsync before commit.
 */
#include "presets/Preset.h"

#include "imaging/WatermarkFile.h"
#include "presets/PresetSettings.h"
#include "preview/WatermarkSource.h"
#include "settings/SettingSchema.h"
#include "textmark/TextTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

#include <unistd.h>

#include <cerrno>

namespace bildsiegel {

namespace {

using imaging::Result;

// This is 1 MiB. ReadPreset reads one byte beyond it, so a larger file is told apart from one of
// exactly this size without loading all of it.
constexpr qint64 kMaxPresetBytes = 1 << 20;  // a preset is a few hundred bytes

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// "section/key" -> value, as the file says (the last line wins); "section/" for every
// section the file opens, so an empty [watermark 2] still stands for a mark.
using Values = QHash<QString, QString>;

// The section of mark `index` (0-based): the first keeps the name older presets use.
QString MarkSection(int index) {
    // Index 0 gives "watermark" and index 2 gives "watermark 3". MarkCount, Reader and WritePreset
    // all rely on this numbering.
    return index == 0 ? QStringLiteral("watermark") : QStringLiteral("watermark %1").arg(index + 1);
}

// The key as a message names it, with its section for every mark but the first.
QString KeyNamed(const char* key, int mark) {
    return mark == 0 ? QStringLiteral("Schlüssel „%1“").arg(QLatin1String(key))
                     : QStringLiteral("Schlüssel „%1“ in Abschnitt [%2]").arg(QLatin1String(key), MarkSection(mark));
}

// Only a pair of quotes at both ends is removed, and inner quotes stay. A value that is a single
// quote character is too short and is kept as it is.
QString Unquoted(const QString& value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// A value that would lose something unquoted: spaces at its ends, or quotes around it.
QString Quoted(const QString& value) {
    // Parse trims values, so " a" is written as "\" a\"" to keep its space. A value that already
    // starts with a quote gets a second pair, which Unquoted strips again. An empty value is
    // written as a pair of quotes.
    if (value.isEmpty() || value.trimmed() != value || value.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

Result Parse(const QString& path, const QByteArray& bytes, Values& values) {
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 turns invalid bytes into U+FFFD. A U+FFFD whose encoded bytes EF BF BD do not
    // appear in the file can only come from such a replacement.
    if (text.contains(QChar::ReplacementCharacter) && !bytes.contains("\xEF\xBF\xBD"))
        return Result::failure(QStringLiteral("Die Voreinstellung „%1“ ist keine UTF-8-Textdatei.").arg(Shown(path)));
    QString section;
    // Splitting only on \n is enough for CRLF files, because trimmed() drops the trailing \r.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Keys that appear before any header are stored under "/" with an empty section name.
            section = line.mid(1, line.size() - 2).trimmed();
            values.insert(section + QLatin1Char('/'), QString());
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line with no '=' (-1) or with nothing before it (0) is an error, reported with its
        // 1-based line number.
        if (equals <= 0)
            return Result::failure(QStringLiteral("Die Voreinstellung „%1“ ist in Zeile %2 unlesbar: „%3“.")
                                       .arg(Shown(path))
                                       .arg(i + 1)
                                       .arg(line));
        // The value is everything after the first '=', so a value may itself contain '='. Keys are
        // trimmed but never unquoted.
        values.insert(section + QLatin1Char('/') + line.left(equals).trimmed(), Unquoted(line.mid(equals + 1).trimmed()));
    }
    return Result::success();
}

// One line in the file: a line break as \n, a backslash as \\.
QString Escaped(const QString& text) {
    QString escaped = text;
    // Backslashes are doubled before the newline escape is added, so the backslash in the new \n
    // is not doubled again. Carriage returns are dropped.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    escaped.remove(QLatin1Char('\r'));
    return escaped;
}
QString Unescaped(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash followed by n gives a line break, and a backslash before any other character
        // gives that character (e.g. \x becomes x). A lone backslash at the end is kept.
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            plain += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            plain += text.at(i);
        }
    }
    return plain;
}

// Reads the values of one file into a preset, key by key; the first wrong value wins.
class Reader {
public:
    // values_ is a reference, so the hash must outlive the Reader. ReadPreset keeps both in one
    // scope.
    Reader(const QString& path, const Values& values) : path_(path), values_(values) {}

    // The text of `setting` in the file, under its key or a key an older program wrote;
    // a mark setting in the section of mark `mark`.
    const QString* value(const settings::Setting& setting, int mark = 0) const {
        const QString section = SectionOf(setting, mark) + QLatin1Char('/');
        // The current key wins over every old key, and among the old keys the first one found in
        // oldKeys order wins.
        if (const auto it = values_.constFind(section + QLatin1String(setting.key)); it != values_.constEnd())
            return &it.value();
        for (const char* old : setting.oldKeys)
            if (const auto it = values_.constFind(section + QLatin1String(old)); it != values_.constEnd())
                return &it.value();
        return nullptr;
    }

    void read(Preset& preset, const settings::Setting& setting, int mark = 0) {
        const QString* text = value(setting, mark);
        if (!text)
            return;
        // The file's own escaping of line breaks, as WritePreset() writes them.
        const QString plain = setting.type == settings::SettingType::Template ? Unescaped(*text) : *text;
        // The message quotes the raw file text, before unescaping.
        if (SetFromText(preset, setting, plain, mark))
            wrong(setting, *text, mark);
    }

    void wrong(const settings::Setting& setting, const QString& text, int mark) {
        fail(QStringLiteral("Die Voreinstellung „%1“ hat beim Schlüssel „%2“ (Abschnitt [%3]) den ungültigen Wert "
                            "„%4“; erlaubt: %5.")
                 .arg(Shown(path_), QLatin1String(setting.key), SectionOf(setting, mark), text,
                      settings::Allowed(setting, UiLanguage::German)));
    }

    void fail(const QString& message) {
        // Later failures are dropped, so the user sees the first problem in schema order.
        if (error_.isEmpty())
            error_ = message;
    }
    const QString& error() const { return error_; }

private:
    static QString SectionOf(const settings::Setting& setting, int mark) {
        // A mark setting is placed in the mark's section, whatever section the schema names for
        // it.
        return IsMarkSetting(setting) ? MarkSection(mark) : QString::fromLatin1(setting.section);
    }

    QString path_;
    const Values& values_;
    QString error_;
};

// The keys a preset of this kind of watermark holds: a text mark's style only with a text,
// a dark variant's file only when one is named.
bool Written(settings::SettingId id, const PresetWatermark& watermark) {
    using settings::SettingId;
    const PresetWatermark::Kind kind = watermark.kind;
    switch (id) {
    case SettingId::MarkDark: return !watermark.darkFile.isEmpty();
    case SettingId::Example: return kind == PresetWatermark::Kind::Example;
    case SettingId::File: return kind == PresetWatermark::Kind::File;
    case SettingId::Text: return kind == PresetWatermark::Kind::Text;
    // Every other key is written for every kind, unless the schema marks it onlyWith; such a key
    // is written only for a text mark.
    default: return !settings::SettingFor(id).onlyWith || kind == PresetWatermark::Kind::Text;
    }
}

// How many marks the file holds: [watermark], then [watermark 2] on without a gap. A
// further mark that cannot be read is an error rather than a mark silently left out.
int MarkCount(const QString& path, const Values& values, QString& error) {
    // Only section marker keys end in '/', so this matches entries like "watermark 3/" and not the
    // keys inside such a section.
    static const QRegularExpression numbered(QStringLiteral("^watermark (\\d+)/$"));
    int last = 1;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QRegularExpressionMatch match = numbered.match(it.key());
        if (!match.hasMatch())
            continue;
        const int number = match.captured(1).toInt();
        // Digits too large for an int make toInt() return 0, so they are rejected here too, as are
        // [watermark 0] and [watermark 1].
        if (number < 2 || number > kMaxMarks) {
            error = QStringLiteral("Die Voreinstellung „%1“ hat den Abschnitt [%2]; es gibt [watermark] und "
                                   "[watermark 2] bis [watermark %3].")
                        .arg(Shown(path), it.key().chopped(1))
                        .arg(kMaxMarks);
            return 0;
        }
        // last starts at 1, so a file with no watermark section at all still has one mark that
        // takes the caller's values.
        last = std::max(last, number);
    }
    // With last = 4, this requires [watermark 2] and [watermark 3] (MarkSection(1) and
    // MarkSection(2)). [watermark] itself is never required.
    for (int number = 2; number < last; ++number)
        if (!values.contains(MarkSection(number - 1) + QLatin1Char('/'))) {
            error = QStringLiteral("Der Voreinstellung „%1“ fehlt der Abschnitt [%2] vor [%3].")
                        .arg(Shown(path), MarkSection(number - 1), MarkSection(last - 1));
            return 0;
        }
    return last;
}

}  // namespace

std::vector<MarkChoice> MarkChoicesOf(const Preset& preset, const QString& programDir) {
    std::vector<MarkChoice> choices;
    for (const PresetMark& mark : preset.marks) {
        MarkChoice choice;
        // The dark file is copied for every kind. Exactly one of file or text is filled, depending
        // on the kind; an example mark resolves to the example file's path under programDir.
        choice.settings = mark.settings;
        choice.darkFile = mark.watermark.darkFile;
        switch (mark.watermark.kind) {
        case PresetWatermark::Kind::Example:
            choice.file = ExampleWatermarkPath(programDir, mark.watermark.example);
            break;
        case PresetWatermark::Kind::File: choice.file = mark.watermark.file; break;
        case PresetWatermark::Kind::Text: choice.text = mark.watermark.text; break;
        }
        choices.push_back(std::move(choice));
    }
    return choices;
}

Result ReadPreset(const QString& path, Preset& preset, WatermarkFileCheck check) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("Die Voreinstellung „%1“ kann nicht gelesen werden: %2.")
                                   .arg(Shown(path), QFileInfo::exists(path) ? file.errorString()
                                                                             : QStringLiteral("die Datei gibt es nicht")));
    // Reading at most one byte past the limit is enough to detect an oversized file.
    const QByteArray bytes = file.read(kMaxPresetBytes + 1);
    if (bytes.size() > kMaxPresetBytes)
        return Result::failure(QStringLiteral("Die Voreinstellung „%1“ ist zu groß für eine Voreinstellung.").arg(Shown(path)));
    Values values;
    if (Result parsed = Parse(path, bytes, values); !parsed)
        return parsed;

    QString countError;
    const int count = MarkCount(path, values, countError);
    if (count == 0)
        return Result::failure(countError);

    // The copy starts from the caller's preset, so keys the file omits keep the caller's values,
    // and a failure leaves the caller's preset unchanged.
    Preset read = preset;
    // Existing marks keep their values, new ones are default-constructed, and marks beyond count
    // are dropped.
    read.marks.resize(size_t(count));
    Reader reader(path, values);
    // Settings are read in AllSettings order, which decides which wrong value Reader reports.
    for (const settings::Setting& setting : settings::AllSettings()) {
        if (!IsMarkSetting(setting)) {
            reader.read(read, setting);
            continue;
        }
        for (int mark = 0; mark < count; ++mark)
            reader.read(read, setting, mark);
    }

    // The suffix is checked only when the file names it, and on its own: the other OutputChoices
    // fields stay at their defaults.
    if (reader.error().isEmpty() && reader.value(settings::SettingFor(settings::SettingId::Suffix))) {
        OutputChoices suffixOnly;
        suffixOnly.nameSuffix = read.output.nameSuffix;
        if (const QString problem = OutputChoicesProblem(suffixOnly); !problem.isEmpty())
            reader.fail(QStringLiteral("Die Voreinstellung „%1“, Schlüssel „suffix“: %2").arg(Shown(path), problem));
    }
    for (int mark = 0; mark < count && reader.error().isEmpty(); ++mark) {
        const PresetWatermark& watermark = read.marks[size_t(mark)].watermark;
        if (watermark.kind == PresetWatermark::Kind::Text) {
            if (const textmark::ParsedTemplate parsed = textmark::ParseTemplate(watermark.text.templateText); !parsed.ok())
                reader.fail(QStringLiteral("Die Voreinstellung „%1“, %2: %3").arg(Shown(path), KeyNamed("text", mark), parsed.error));
        }
        if (watermark.kind == PresetWatermark::Kind::File) {
            if (watermark.file.isEmpty())
                reader.fail(QStringLiteral("Die Voreinstellung „%1“ nennt beim %2 kein Bildsiegel.")
                                .arg(Shown(path), KeyNamed("file", mark)));
            else if (const QString problem = imaging::WatermarkFileProblem(watermark.file);
                     !problem.isEmpty() && check == WatermarkFileCheck::OnRead)
                reader.fail(QStringLiteral("Das Bildsiegel „%1“ der Voreinstellung „%2“ (%3) %4.")
                                .arg(Shown(watermark.file), Shown(path), KeyNamed("file", mark), problem));
        }
    }
    if (!reader.error().isEmpty())
        return Result::failure(reader.error());
    preset = read;
    return Result::success();
}

Result WritePreset(const QString& path, const Preset& preset) {
    const auto failed = [&path](const QString& reason) {
        return Result::failure(
            QStringLiteral("Die Voreinstellung „%1“ kann nicht gespeichert werden: %2.").arg(Shown(path), reason));
    };
    // The count is checked first, e.g. an empty list fails with a message showing 0.
    if (preset.marks.empty() || preset.marks.size() > size_t(kMaxMarks))
        return failed(QStringLiteral("sie hätte %1 Bildsiegel; möglich sind 1 bis %2").arg(preset.marks.size()).arg(kMaxMarks));

    QString text = QStringLiteral("# Bildsiegel-Voreinstellung\n");
    const auto add = [&text, &preset](const settings::Setting& setting, int mark) {
        // Template values are escaped before quoting, the reverse of the order Reader uses to undo
        // them.
        const QString value = TextOf(preset, setting.id, mark);
        text += QStringLiteral("%1 = %2\n")
                    .arg(QLatin1String(setting.key),
                         Quoted(setting.type == settings::SettingType::Template ? Escaped(value) : value));
    };
    // Each mark's section in turn, then the run's own settings section by section.
    for (int mark = 0; mark < int(preset.marks.size()); ++mark) {
        const PresetWatermark& watermark = preset.marks[size_t(mark)].watermark;
        // A line break in the path would split its line when the file is read back. Only the file
        // path is checked this way.
        if (watermark.file.contains(QLatin1Char('\n')) || watermark.file.contains(QLatin1Char('\r')))
            return failed(QStringLiteral("der Pfad des Bildsiegels enthält einen Zeilenumbruch"));
        text += QStringLiteral("\n[%1]\n").arg(MarkSection(mark));
        for (const settings::Setting& setting : settings::AllSettings())
            if (IsMarkSetting(setting) && Written(setting.id, watermark))
                add(setting, mark);
    }
    const char* section = "";
    for (const settings::Setting& setting : settings::AllSettings()) {
        if (IsMarkSetting(setting))
            continue;
        // A header is written whenever the schema's section changes, so a section listed apart
        // from its own group gets a second header; Parse merges both under the same "section/"
        // keys.
        if (qstrcmp(section, setting.section) != 0) {
            section = setting.section;
            text += QStringLiteral("\n[%1]\n").arg(QLatin1String(section));
        }
        add(setting, 0);
    }

    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return failed(QStringLiteral("der Ordner „%1“ kann nicht angelegt werden").arg(Shown(QFileInfo(path).absolutePath())));
    // QSaveFile writes a temporary file beside the target and renames it over the target
    // on commit, so a reader sees the old preset or the new one, never half of one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const QByteArray bytes = text.toUtf8();
    // fsync is called before commit so the data is on disk before the rename. EINVAL, from a
    // descriptor that does not support syncing, is tolerated.
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        (::fsync(file.handle()) != 0 && errno != EINVAL)) {
        // cancelWriting discards the temporary file and leaves the existing target untouched.
        file.cancelWriting();
        return failed(file.errorString());
    }
    if (!file.commit())
        return failed(file.errorString());
    return Result::success();
}

}  // namespace bildsiegel
