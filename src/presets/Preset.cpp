#include "presets/Preset.h"

#include "imaging/WatermarkFile.h"
#include "presets/SettingNames.h"
#include "textmark/TextTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace bildsiegel {

namespace {

using imaging::Result;

constexpr qint64 kMaxPresetBytes = 1 << 20;  // a preset is a few hundred bytes

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// "section/key" -> value, as the file says (the last line wins).
using Values = QHash<QString, QString>;

QString Unquoted(const QString& value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// A value that would lose something unquoted: spaces at its ends, or quotes around it.
QString Quoted(const QString& value) {
    if (value.isEmpty() || value.trimmed() != value || value.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

Result Parse(const QString& path, const QByteArray& bytes, Values& values) {
    const QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter) && !bytes.contains("\xEF\xBF\xBD"))
        return Result::failure(QStringLiteral("Die Voreinstellung „%1“ ist keine UTF-8-Textdatei.").arg(Shown(path)));
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return Result::failure(QStringLiteral("Die Voreinstellung „%1“ ist in Zeile %2 unlesbar: „%3“.")
                                       .arg(Shown(path))
                                       .arg(i + 1)
                                       .arg(line));
        values.insert(section + QLatin1Char('/') + line.left(equals).trimmed(), Unquoted(line.mid(equals + 1).trimmed()));
    }
    return Result::success();
}

// Reads the values of one file into a preset, key by key; the first wrong value wins.
class Reader {
public:
    Reader(const QString& path, const Values& values) : path_(path), values_(values) {}

    const QString* value(const char* key) const {
        const auto it = values_.constFind(QString::fromLatin1(key));
        return it == values_.constEnd() ? nullptr : &it.value();
    }

    void wrong(const char* key, const QString& allowed) {
        if (!error_.isEmpty())
            return;
        const QString name = QString::fromLatin1(key);
        error_ = QStringLiteral("Die Voreinstellung „%1“ hat beim Schlüssel „%2“ (Abschnitt [%3]) den ungültigen Wert "
                                "„%4“; erlaubt: %5.")
                     .arg(Shown(path_), name.section(QLatin1Char('/'), 1), name.section(QLatin1Char('/'), 0, 0),
                          *value(key), allowed);
    }

    void integer(const char* key, int low, int high, int& target) {
        if (const QString* text = value(key)) {
            bool ok = false;
            const int number = text->toInt(&ok);
            if (ok && number >= low && number <= high)
                target = number;
            else
                wrong(key, QStringLiteral("eine ganze Zahl von %1 bis %2").arg(low).arg(high));
        }
    }

    void boolean(const char* key, bool& target) {
        if (const QString* text = value(key)) {
            if (*text == QLatin1String("true"))
                target = true;
            else if (*text == QLatin1String("false"))
                target = false;
            else
                wrong(key, QStringLiteral("true, false"));
        }
    }

    template <typename Value>
    void word(const char* key, std::optional<Value> (*named)(const QString&), QString (*names)(), Value& target) {
        if (const QString* text = value(key)) {
            if (const auto found = named(*text))
                target = *found;
            else
                wrong(key, names());
        }
    }

    void fail(const QString& message) {
        if (error_.isEmpty())
            error_ = message;
    }
    const QString& error() const { return error_; }

private:
    QString path_;
    const Values& values_;
    QString error_;
};

std::optional<PresetWatermark::Kind> SourceNamed(const QString& name) {
    if (name == QLatin1String("example"))
        return PresetWatermark::Kind::Example;
    if (name == QLatin1String("file"))
        return PresetWatermark::Kind::File;
    if (name == QLatin1String("text"))
        return PresetWatermark::Kind::Text;
    return std::nullopt;
}
QString SourceNames() { return QStringLiteral("example, file, text"); }

std::optional<SizeReference> SizeReferenceNamed(const QString& name) {
    if (name == QLatin1String("image"))
        return SizeReference::Photo;
    if (name == QLatin1String("short-side"))
        return SizeReference::ShorterSide;
    return std::nullopt;
}
QString SizeReferenceNames() { return QStringLiteral("image, short-side"); }

// One line in the file: a line break as \n, a backslash as \\.
QString Escaped(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    escaped.remove(QLatin1Char('\r'));
    return escaped;
}
QString Unescaped(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            plain += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            plain += text.at(i);
        }
    }
    return plain;
}

}  // namespace

Result ReadPreset(const QString& path, Preset& preset, WatermarkFileCheck check) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("Die Voreinstellung „%1“ kann nicht gelesen werden: %2.")
                                   .arg(Shown(path), QFileInfo::exists(path) ? file.errorString()
                                                                             : QStringLiteral("die Datei gibt es nicht")));
    const QByteArray bytes = file.read(kMaxPresetBytes + 1);
    if (bytes.size() > kMaxPresetBytes)
        return Result::failure(QStringLiteral("Die Voreinstellung „%1“ ist zu groß für eine Voreinstellung.").arg(Shown(path)));
    Values values;
    if (Result parsed = Parse(path, bytes, values); !parsed)
        return parsed;

    Preset read = preset;
    Reader reader(path, values);
    reader.word("watermark/source", &SourceNamed, &SourceNames, read.watermark.kind);
    reader.integer("watermark/example", 1, 10, read.watermark.example);
    if (const QString* file = reader.value("watermark/file")) {
        if (QDir::isAbsolutePath(*file))
            read.watermark.file = QDir::cleanPath(*file);
        else
            reader.wrong("watermark/file", QStringLiteral("ein absoluter Pfad"));
    }
    textmark::TextMark& text = read.watermark.text;
    if (const QString* value = reader.value("watermark/text"))
        text.templateText = Unescaped(*value);
    if (const QString* font = reader.value("watermark/font")) {
        text.style.family = font->section(QLatin1Char(':'), 0, 0).trimmed();
        text.style.styleName = font->contains(QLatin1Char(':')) ? font->section(QLatin1Char(':'), 1).trimmed() : QString();
        if (text.style.family.isEmpty())
            reader.wrong("watermark/font", QStringLiteral("FAMILIE[:STIL]"));
    }
    if (const QString* colour = reader.value("watermark/color")) {
        if (const auto parsed = ColourNamed(*colour))
            text.style.colour = *parsed;
        else
            reader.wrong("watermark/color", QStringLiteral("#RRGGBB oder #RRGGBBAA"));
    }
    if (const QString* outline = reader.value("watermark/outline")) {
        bool ok = false;
        const double width = outline->section(QLatin1Char(','), 0, 0).trimmed().toDouble(&ok);
        const QString colour = outline->section(QLatin1Char(','), 1).trimmed();
        const std::optional<QColor> parsed = colour.isEmpty() ? std::optional<QColor>(text.style.outlineColour) : ColourNamed(colour);
        if (ok && width >= 0 && width <= textmark::kMaxOutlinePercent && parsed) {
            text.style.outlinePercent = width;
            text.style.outlineColour = *parsed;
        } else {
            reader.wrong("watermark/outline", QStringLiteral("BREITE 0 bis %1[,#RRGGBB[AA]]").arg(textmark::kMaxOutlinePercent));
        }
    }
    reader.word("watermark/align", &AlignmentNamed, &AlignmentNames, text.style.alignment);
    reader.integer("watermark/font-size", textmark::kMinFontPixelSize, textmark::kMaxFontPixelSize,
                   text.style.fontPixelSize);
    reader.word("watermark/position", &AnchorNamed, &AnchorNames, read.settings.anchor);
    reader.integer("watermark/visibility", 0, 255, read.settings.visibility);
    reader.boolean("watermark/fit", read.settings.fitToPhoto);
    reader.boolean("watermark/shadow", read.settings.shadow);
    reader.integer("watermark/size", kMinSizePercent, kMaxSizePercent, read.settings.sizePercent);
    reader.word("watermark/size-of", &SizeReferenceNamed, &SizeReferenceNames, read.settings.sizeReference);
    if (const QString* margin = reader.value("watermark/margin")) {
        // "2.5" or "2,5", at most one decimal, in tenths of a percent like the page's spin box
        bool ok = false;
        const double percent = QString(*margin).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        const int perMille = int(std::lround(percent * 10));
        if (ok && perMille >= 0 && perMille <= kMaxMarginPerMille && std::abs(percent * 10 - perMille) < 1e-6)
            read.settings.marginPerMille = perMille;
        else
            reader.wrong("watermark/margin", QStringLiteral("0,0 bis 25,0 in Schritten von 0,1"));
    }
    reader.boolean("watermark/tile", read.settings.tile);

    reader.integer("output/max-size", 0, kMaxLongestSide, read.output.maxLongestSide);
    if (const QString* suffix = reader.value("output/suffix"))
        read.output.nameSuffix = *suffix;
    reader.word("output/on-conflict", &NameConflictNamed, &NameConflictNames, read.output.onConflict);
    reader.word("output/metadata", &MetadataChoiceNamed, &MetadataChoiceNames, read.output.metadata);
    reader.word("output/format", &OutputFormatNamed, &OutputFormatNames, read.output.format);
    if (const QString* quality = reader.value("output/quality")) {
        bool ok = false;
        const int number = quality->toInt(&ok);
        if (*quality == QLatin1String("source"))
            read.jpegQuality.reset();
        else if (ok && number >= 1 && number <= 100)
            read.jpegQuality = number;
        else
            reader.wrong("output/quality", QStringLiteral("source oder 1 bis 100"));
    }

    if (reader.error().isEmpty() && reader.value("output/suffix")) {
        OutputChoices suffixOnly;
        suffixOnly.nameSuffix = read.output.nameSuffix;
        if (const QString problem = OutputChoicesProblem(suffixOnly); !problem.isEmpty())
            reader.fail(QStringLiteral("Die Voreinstellung „%1“, Schlüssel „suffix“: %2").arg(Shown(path), problem));
    }
    if (reader.error().isEmpty() && read.watermark.kind == PresetWatermark::Kind::Text) {
        if (const textmark::ParsedTemplate parsed = textmark::ParseTemplate(text.templateText); !parsed.ok())
            reader.fail(QStringLiteral("Die Voreinstellung „%1“, Schlüssel „text“: %2").arg(Shown(path), parsed.error));
    }
    if (reader.error().isEmpty() && read.watermark.kind == PresetWatermark::Kind::File) {
        if (read.watermark.file.isEmpty())
            reader.fail(QStringLiteral("Die Voreinstellung „%1“ nennt beim Schlüssel „file“ kein Bildsiegel.").arg(Shown(path)));
        else if (const QString problem = imaging::WatermarkFileProblem(read.watermark.file);
                 !problem.isEmpty() && check == WatermarkFileCheck::OnRead)
            reader.fail(QStringLiteral("Das Bildsiegel „%1“ der Voreinstellung „%2“ (Schlüssel „file“) %3.")
                            .arg(Shown(read.watermark.file), Shown(path), problem));
    }
    if (!reader.error().isEmpty())
        return Result::failure(reader.error());
    preset = read;
    return Result::success();
}

Result WritePreset(const QString& path, const Preset& preset) {
    const auto boolean = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    const PresetWatermark& watermark = preset.watermark;
    QString text = QStringLiteral("# Bildsiegel-Voreinstellung\n\n[watermark]\n");
    switch (watermark.kind) {
    case PresetWatermark::Kind::Example:
        text += QStringLiteral("source = example\nexample = %1\n").arg(watermark.example);
        break;
    case PresetWatermark::Kind::File:
        text += QStringLiteral("source = file\nfile = %1\n").arg(Quoted(watermark.file));
        break;
    case PresetWatermark::Kind::Text: {
        const textmark::TextMarkStyle& style = watermark.text.style;
        text += QStringLiteral("source = text\ntext = %1\n").arg(Quoted(Escaped(watermark.text.templateText)));
        text += QStringLiteral("font = %1\n")
                    .arg(Quoted(style.styleName.isEmpty() ? style.family : style.family + QLatin1Char(':') + style.styleName));
        text += QStringLiteral("color = %1\n").arg(NameOf(style.colour));
        text += QStringLiteral("outline = %1,%2\n").arg(style.outlinePercent).arg(NameOf(style.outlineColour));
        text += QStringLiteral("align = %1\n").arg(NameOf(style.alignment));
        text += QStringLiteral("font-size = %1\n").arg(style.fontPixelSize);
        break;
    }
    }
    text += QStringLiteral("position = %1\n").arg(NameOf(preset.settings.anchor));
    text += QStringLiteral("visibility = %1\n").arg(preset.settings.visibility);
    text += QStringLiteral("fit = %1\n").arg(boolean(preset.settings.fitToPhoto));
    text += QStringLiteral("shadow = %1\n").arg(boolean(preset.settings.shadow));
    text += QStringLiteral("size = %1\n").arg(preset.settings.sizePercent);
    text += QStringLiteral("size-of = %1\n")
                .arg(preset.settings.sizeReference == SizeReference::ShorterSide ? QStringLiteral("short-side")
                                                                                 : QStringLiteral("image"));
    text += QStringLiteral("margin = %1.%2\n").arg(preset.settings.marginPerMille / 10).arg(preset.settings.marginPerMille % 10);
    text += QStringLiteral("tile = %1\n").arg(boolean(preset.settings.tile));
    text += QStringLiteral("\n[output]\n");
    text += QStringLiteral("max-size = %1\n").arg(preset.output.maxLongestSide);
    text += QStringLiteral("suffix = %1\n").arg(Quoted(preset.output.nameSuffix));
    text += QStringLiteral("on-conflict = %1\n").arg(NameOf(preset.output.onConflict));
    text += QStringLiteral("metadata = %1\n").arg(NameOf(preset.output.metadata));
    text += QStringLiteral("format = %1\n").arg(NameOf(preset.output.format));
    text += QStringLiteral("quality = %1\n")
                .arg(preset.jpegQuality ? QString::number(*preset.jpegQuality) : QStringLiteral("source"));

    const auto failed = [&path](const QString& reason) {
        return Result::failure(
            QStringLiteral("Die Voreinstellung „%1“ kann nicht gespeichert werden: %2.").arg(Shown(path), reason));
    };
    if (preset.watermark.file.contains(QLatin1Char('\n')) || preset.watermark.file.contains(QLatin1Char('\r')))
        return failed(QStringLiteral("der Pfad des Bildsiegels enthält einen Zeilenumbruch"));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return failed(QStringLiteral("der Ordner „%1“ kann nicht angelegt werden").arg(Shown(QFileInfo(path).absolutePath())));
    // QSaveFile writes a temporary file beside the target and renames it over the target
    // on commit, so a reader sees the old preset or the new one, never half of one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        (::fsync(file.handle()) != 0 && errno != EINVAL)) {
        file.cancelWriting();
        return failed(file.errorString());
    }
    if (!file.commit())
        return failed(file.errorString());
    return Result::success();
}

}  // namespace bildsiegel
