/*
 * Parses a mark's template into lines of literal and field segments, then fills them for one
 * photograph. Each field's value comes from the first source that has one; the taken date comes
 * from EXIF, XMP or IPTC, else the file's modification time. A filled line is tidied and dropped
 * when only separators remain. A parse error clears the lines and carries a translated German
 * message. BlankTemplateProblem fills with empty metadata to find a template that would never draw
 * anything.
 */
#include "textmark/TextTemplate.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <optional>

namespace bildsiegel::textmark {

namespace {

// The context of this file's texts in the translations.
class Texts {
    Q_DECLARE_TR_FUNCTIONS(TextTemplate)
};

struct FieldName {
    const char16_t* name;
    TemplateField field;
};

constexpr std::array<FieldName, 9> kFields{{
    {u"Jahr", TemplateField::Jahr},
    {u"Datum", TemplateField::Datum},
    {u"Uhrzeit", TemplateField::Uhrzeit},
    {u"Fotograf", TemplateField::Fotograf},
    {u"Copyright", TemplateField::Copyright},
    {u"Kamera", TemplateField::Kamera},
    {u"Objektiv", TemplateField::Objektiv},
    {u"Titel", TemplateField::Titel},
    {u"Dateiname", TemplateField::Dateiname},
}};

// English names for the same fields, so that a template written on an English desktop
// reads anywhere; the German ones stay what the window inserts and messages list.
constexpr std::array<FieldName, 9> kEnglishFields{{
    {u"Year", TemplateField::Jahr},
    {u"Date", TemplateField::Datum},
    {u"Time", TemplateField::Uhrzeit},
    {u"Photographer", TemplateField::Fotograf},
    {u"Copyright", TemplateField::Copyright},
    {u"Camera", TemplateField::Kamera},
    {u"Lens", TemplateField::Objektiv},
    {u"Title", TemplateField::Titel},
    {u"Filename", TemplateField::Dateiname},
}};

std::optional<TemplateField> FieldNamed(const QString& name) {
    for (const auto* names : {&kFields, &kEnglishFields})
        for (const FieldName& f : *names)
            if (name.compare(QString::fromUtf16(f.name), Qt::CaseInsensitive) == 0)
                return f.field;
    return std::nullopt;
}

// When a photograph was taken, as far as its source says: a date-only source has no time.
struct Taken {
    int year = 0;
    QDate date;
    QTime time;
    // A year alone counts as known, so {Jahr} is filled even when the date is incomplete.
    bool known() const { return year > 0; }
};

Taken FromParts(int year, int month, int day, const QString& hh, const QString& mm, const QString& ss) {
    Taken t;
    if (year <= 0)
        return t;  // "0000:00:00 00:00:00" is what a camera without a set clock writes
    t.year = year;
    // An impossible day such as 2021-02-30 gives an invalid QDate; the year stays known and no
    // time is taken.
    if (month > 0 && day > 0)
        t.date = QDate(year, month, day);
    if (t.date.isValid() && !hh.isEmpty())
        t.time = QTime(hh.toInt(), mm.toInt(), ss.isEmpty() ? 0 : ss.toInt());
    return t;
}

Taken ParseExifDate(const QString& text) {
    // Accepts ':' or '-' between the date parts and a space or 'T' before the time: "2021:07:15
    // 14:30:05" gives 2021, 15.07.2021 and 14:30:05; the seconds may be missing.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{4})[:\-](\d{2})[:\-](\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    return FromParts(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4), m.captured(5),
                     m.captured(6));
}

// ISO 8601 as XMP writes it; year, year-month and date alone are allowed.
Taken ParseIsoDate(const QString& date, const QString& time = {}) {
    static const QRegularExpression datePattern(
        QStringLiteral(R"(^\s*(\d{4})(?:-(\d{2})(?:-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?)?)?)?)"));
    // IPTC times with or without colons: "143005" and "14:30:05" both give 14:30:05, and anything
    // after them, such as a zone, is ignored.
    static const QRegularExpression timePattern(QStringLiteral(R"(^\s*(\d{2}):?(\d{2})(?::?(\d{2}))?)"));
    const auto d = datePattern.match(date);
    if (!d.hasMatch())
        return {};
    QString hh = d.captured(4), mm = d.captured(5), ss = d.captured(6);
    // A time inside the date wins, and the separate time is read only when the date has none;
    // "2020-05" fills only the year, so no time is ever set.
    if (hh.isEmpty() && !time.isEmpty()) {
        const auto t = timePattern.match(time);
        if (t.hasMatch()) {
            hh = t.captured(1);
            mm = t.captured(2);
            ss = t.captured(3);
        }
    }
    return FromParts(d.captured(1).toInt(), d.captured(2).toInt(), d.captured(3).toInt(), hh, mm, ss);
}

Taken WhenTaken(const imaging::PhotoMetadata& m) {
    // Sources in order; the first that yields a year wins.
    if (const Taken t = ParseExifDate(m.exifDateTimeOriginal); t.known())
        return t;
    if (const Taken t = ParseIsoDate(m.xmpDateCreated); t.known())
        return t;
    if (const Taken t = ParseIsoDate(m.iptcDateCreated, m.iptcTimeCreated); t.known())
        return t;
    Taken t;
    if (m.fileModified.isValid()) {
        t.date = m.fileModified.date();
        t.year = t.date.year();
        t.time = m.fileModified.time();
    }
    return t;
}

QString FirstOf(std::initializer_list<const QString*> candidates) {
    // Trimmed before the test, so a value of blanks counts as missing and the next source is
    // tried.
    for (const QString* c : candidates)
        if (!c->trimmed().isEmpty())
            return c->trimmed();
    return {};
}

QString Camera(const QString& makeText, const QString& modelText) {
    const QString make = makeText.simplified(), model = modelText.simplified();
    // With one part missing, the other is used alone; with both missing the result is empty.
    if (make.isEmpty() || model.isEmpty())
        return make.isEmpty() ? model : make;
    // "Canon" / "Canon EOS R5" gives "Canon EOS R5", while "Sony" / "ILCE-7M3" gives "Sony
    // ILCE-7M3".
    if (model.startsWith(make, Qt::CaseInsensitive))
        return model;
    // "NIKON CORPORATION" / "NIKON D850": the maker's short name already heads the model.
    const QString brand = make.section(QLatin1Char(' '), 0, 0);
    // The brand must have at least two characters and be followed by a space in the model, so a
    // one-letter first word of the make cannot swallow the model.
    if (brand.size() >= 2 && model.startsWith(brand + QLatin1Char(' '), Qt::CaseInsensitive))
        return model;
    return make + QLatin1Char(' ') + model;
}

bool IsSeparator(QChar c) {
    // '|', '+' and '~' are listed on their own because Unicode counts them as math symbols, not
    // punctuation, so QChar::isPunct is false for them.
    return c.isSpace() || c.isPunct() || c == u'|' || c == u'+' || c == u'~';
}

QString TidyLine(QString line, bool fieldLeftEmpty) {
    // Only after an empty field, where the spaces around it now meet: "A {Titel} B" without a
    // title gives "A B".
    if (fieldLeftEmpty)
        line.replace(QRegularExpression(QStringLiteral(R"(\s{2,})")), QStringLiteral(" "));
    line = line.trimmed();
    // E.g. " | " left by two empty fields in "{Fotograf} | {Kamera}" trims to "|" and is dropped.
    for (QChar c : line)
        if (!IsSeparator(c))
            return line;
    return {};
}

}  // namespace

QStringList TemplateFieldNames() {
    QStringList names;
    for (const FieldName& f : kFields)
        names << QString::fromUtf16(f.name);
    return names;
}

// {Dateiname} is exempt because the file name needs no read of the photograph.
bool ParsedTemplate::needsMetadata() const {
    for (const auto& line : lines)
        for (const Segment& s : line)
            if (s.isField && s.field != TemplateField::Dateiname)
                return true;
    return false;
}

ParsedTemplate ParseTemplate(const QString& text) {
    ParsedTemplate parsed;
    QString normalised = text;
    // CRLF is replaced first so it becomes one break, not two; then each lone CR becomes a break.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    parsed.lines.emplace_back();
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty())
            parsed.lines.back().push_back({false, literal, {}});
        literal.clear();
    };
    auto failWith = [&](const QString& message) {
        parsed.lines.clear();
        parsed.error = message;
        return parsed;
    };
    for (qsizetype i = 0; i < normalised.size(); ++i) {
        const QChar c = normalised.at(i);
        const QChar next = i + 1 < normalised.size() ? normalised.at(i + 1) : QChar();
        if (c == u'\n') {
            flushLiteral();
            parsed.lines.emplace_back();
        } else if (c == u'{' && next == u'{') {
            // A doubled brace is one literal brace: "© {Jahr} {{x}}" parses to "© ", the field
            // Jahr, then " {x}".
            literal += c;
            ++i;
        } else if (c == u'}' && next == u'}') {
            literal += c;
            ++i;
        } else if (c == u'{') {
            const qsizetype close = normalised.indexOf(QLatin1Char('}'), i + 1);
            const qsizetype lineEnd = normalised.indexOf(QLatin1Char('\n'), i + 1);
            // The closing brace must come before the next line break, so a field cannot span
            // lines.
            if (close < 0 || (lineEnd >= 0 && lineEnd < close))
                return failWith(Texts::tr("Die Klammer „{“ wird nicht geschlossen. Für eine Klammer im Text "
                                          "„{{“ schreiben."));
            const QString name = normalised.mid(i + 1, close - i - 1);
            // The name is trimmed, so "{ Jahr }" is accepted; an error message quotes it
            // untrimmed.
            const std::optional<TemplateField> field = FieldNamed(name.trimmed());
            if (!field)
                return failWith(Texts::tr("Unbekanntes Feld „{%1}“. Bekannt sind: %2.")
                                    .arg(name, TemplateFieldNames().join(QStringLiteral(", "))));
            flushLiteral();
            parsed.lines.back().push_back({true, {}, *field});
            // Resumes after the closing brace, which the loop's increment steps past.
            i = close;
        } else if (c == u'}') {
            return failWith(Texts::tr("Einzelne Klammer „}“. Für eine Klammer im Text „}}“ schreiben."));
        } else {
            literal += c;
        }
    }
    flushLiteral();
    return parsed;
}

QString FieldValue(TemplateField field, const imaging::PhotoMetadata& m) {
    switch (field) {
    case TemplateField::Jahr: {
        const Taken t = WhenTaken(m);
        return t.known() ? QString::number(t.year) : QString();
    }
    case TemplateField::Datum: {
        const Taken t = WhenTaken(m);
        return t.date.isValid() ? t.date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    }
    case TemplateField::Uhrzeit: {
        const Taken t = WhenTaken(m);
        return t.time.isValid() ? t.time.toString(QStringLiteral("HH:mm")) : QString();
    }
    case TemplateField::Fotograf:
        return FirstOf({&m.exifArtist, &m.xmpCreator, &m.iptcByline});
    case TemplateField::Copyright:
        return FirstOf({&m.exifCopyright, &m.xmpRights, &m.iptcCopyright});
    case TemplateField::Kamera:
        return Camera(m.exifMake, m.exifModel);
    case TemplateField::Objektiv:
        return FirstOf({&m.exifLensModel, &m.xmpLens});
    case TemplateField::Titel:
        return FirstOf({&m.xmpTitle, &m.iptcObjectName});
    case TemplateField::Dateiname:
        return QFileInfo(m.fileName).completeBaseName();
    }
    return {};
}

QStringList FillTemplate(const ParsedTemplate& parsed, const imaging::PhotoMetadata& metadata) {
    QStringList lines;
    if (!parsed.ok())
        return lines;
    for (const auto& segments : parsed.lines) {
        QString line;
        bool fieldLeftEmpty = false;
        for (const ParsedTemplate::Segment& s : segments) {
            if (!s.isField) {
                line += s.literal;
                continue;
            }
            // A value with line breaks of its own stays on its line.
            const QString value = FieldValue(s.field, metadata).simplified();
            // Remembers whether any field on this line came out empty, which tells TidyLine to
            // close the gap.
            fieldLeftEmpty = fieldLeftEmpty || value.isEmpty();
            line += value;
        }
        line = TidyLine(line, fieldLeftEmpty);
        // Lines emptied by tidying are left out, so a template can yield fewer lines, or none.
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

QString BlankTemplateProblem(const ParsedTemplate& parsed) {
    if (!parsed.ok())
        return {};
    QString text;
    for (const auto& segments : parsed.lines) {
        // Any field means the text might draw on some photograph, so no blank problem is reported.
        for (const ParsedTemplate::Segment& s : segments) {
            if (s.isField)
                return {};
            text += s.literal;
        }
    }
    // Only literals remain; filling with empty metadata shows whether tidying keeps any line.
    if (!FillTemplate(parsed, {}).isEmpty())
        return {};
    // Empty or whitespace only, as against text such as "– | –" that tidying drops as separators.
    if (text.trimmed().isEmpty())
        return Texts::tr("Der Text des Bildsiegels ist leer.");
    return Texts::tr("Der Text des Bildsiegels besteht nur aus Satzzeichen und würde nicht gezeichnet.");
}

}  // namespace bildsiegel::textmark
