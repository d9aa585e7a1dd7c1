/*
 * Turns a setting's text into a Value and back, and writes the help text about what a setting
 * accepts. Parse dispatches on the Setting's type and checks the text against that record's range
 * or word list. It returns either a Value or a ParseError holding the refused text and the part
 * that failed. Print writes a Value the way a preset holds it, so a value Parse produced reads
 * back the same: 125 tenths prints as "12.5", which parses as 125. DefaultValue runs defaultText
 * through Parse, and Allowed, Description and ValueName fill help text from min, max and the word
 * list.
 */
#include "settings/SettingText.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>

namespace bildsiegel::settings {

namespace {

// Numbers are digits with at most a decimal point (or, outside an outline, a comma): no
// sign, no exponent, no spaces inside, the same for the tool and for a preset.
std::optional<int> WholeNumber(const QString& text, int low, int high) {
    // At most nine digits, so toInt cannot overflow an int, since 999999999 is below 2^31. Leading
    // zeros pass ("007" reads as 7), while an empty text, a sign or a space fails the pattern.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int number = text.toInt();
    // Both ends are inclusive: Visibility's range takes "0" and "255" and refuses "256".
    if (number < low || number > high)
        return std::nullopt;
    return number;
}

// Returns the value in tenths: "2,5" and "2.50" both give 25, "2.55" is refused, and "-1.5" gives
// -15 only when low is negative. The integer part has one to three digits and a fraction needs at
// least one digit, so "2." and ".5" fail.
std::optional<int> Tenths(const QString& text, int low, int high) {
    // A minus sign only where the range goes below zero: "-0" stays a wrong margin.
    static const QRegularExpression decimal(QStringLiteral("^(-?)([0-9]{1,3})(?:[.,]([0-9]+))?$"));
    const QRegularExpressionMatch m = decimal.match(text);
    if (!m.hasMatch() || (!m.captured(1).isEmpty() && low >= 0))
        return std::nullopt;
    const QString fraction = m.captured(3);
    // Starts at the second fractional digit: the first becomes the tenth, and every later digit
    // must be zero.
    for (qsizetype i = 1; i < fraction.size(); ++i)
        if (fraction.at(i) != QLatin1Char('0'))
            return std::nullopt;  // finer than a tenth
    const int magnitude = m.captured(2).toInt() * 10 + (fraction.isEmpty() ? 0 : fraction.at(0).digitValue());
    // Negated only after the magnitude is built, so "-0.5" becomes -5 and "-0.0" becomes 0.
    const int tenths = m.captured(1).isEmpty() ? magnitude : -magnitude;
    if (tenths < low || tenths > high)
        return std::nullopt;
    return tenths;
}

// Allows only a decimal point, because within an outline a comma separates the colour. The width
// keeps any precision: "12.75" with high 25 gives 12.75. The pattern admits no sign, which serves
// as the lower bound of 0.
std::optional<double> Width(const QString& text, int high) {
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,3}(\\.[0-9]+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    const double width = text.toDouble();
    if (width > high)
        return std::nullopt;
    return width;
}

// Joins the words in list order; a setting that is not a Word has an empty list and gets an empty
// string.
QString Words(const Setting& setting, const char* separator) {
    QStringList words;
    for (const char* word : setting.words)
        words << QString::fromLatin1(word);
    return words.join(QLatin1String(separator));
}

// Writes a range end for help text: plain digits for most types, and for Tenths a number with a
// decimal comma, with ",0" dropped. For example, -15 gives "-1,5" and 250 gives "25".
QString Limit(const Setting& setting, int limit) {
    if (setting.type != SettingType::Tenths)
        return QString::number(limit);
    // The sign is split off first because -5 / 10 is 0 in integer division and would lose it; -5
    // comes out as "-0,5".
    const QString sign = limit < 0 ? QStringLiteral("-") : QString();
    limit = std::abs(limit);
    return sign + (limit % 10 == 0 ? QString::number(limit / 10) : QStringLiteral("%1,%2").arg(limit / 10).arg(limit % 10));
}

// Tenths as a preset file writes them: "12.5", "-0.5".
QString PrintTenths(int tenths) {
    // Always one digit after a point, the form Tenths reads back: 125 gives "12.5" and 0 gives
    // "0.0". The sign is written separately for the same integer-division reason as in Limit.
    return QStringLiteral("%1%2.%3").arg(tenths < 0 ? QStringLiteral("-") : QString()).arg(std::abs(tenths) / 10).arg(std::abs(tenths) % 10);
}

// The error carries the rejected text and its part; an outline uses Part::Colour to report only
// its colour piece.
Parsed Refused(const QString& text, ParseError::Part part = ParseError::Part::Whole) {
    return {std::nullopt, {part, text}};
}

Parsed Accepted(Value value) { return {std::move(value), {}}; }

// A Value with only number set; every other field keeps its default.
Value Number(int number) {
    Value value;
    value.number = number;
    return value;
}

}  // namespace

// Accepts hex digits in either case; without the last pair, alpha is 255, so "#FF8000" gives 255,
// 128, 0, 255. The six colour digits are split into channels by shifting 16 and 8 bits.
std::optional<Rgba> ParseColour(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const uint rgb = m.captured(1).toUInt(nullptr, 16);
    const int alpha = m.captured(2).isEmpty() ? 255 : m.captured(2).toInt(nullptr, 16);
    return Rgba{std::uint8_t(rgb >> 16), std::uint8_t((rgb >> 8) & 0xff), std::uint8_t(rgb & 0xff),
                std::uint8_t(alpha)};
}

// Always writes eight uppercase hex digits, alpha included, so "#ff8000" parsed and printed comes
// back as "#FF8000FF".
QString PrintColour(Rgba colour) {
    return QStringLiteral("#%1%2%3%4")
        .arg(colour.red, 2, 16, QLatin1Char('0'))
        .arg(colour.green, 2, 16, QLatin1Char('0'))
        .arg(colour.blue, 2, 16, QLatin1Char('0'))
        .arg(colour.alpha, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Takes the text as given: apart from the pieces of Outline and Font, nothing is trimmed, so " 5"
// is refused for a Whole setting.
Parsed Parse(const Setting& setting, const QString& text) {
    switch (setting.type) {
    case SettingType::Whole:
        if (const auto number = WholeNumber(text, setting.min, setting.max))
            return Accepted(Number(*number));
        return Refused(text);
    case SettingType::Tenths:
        if (const auto tenths = Tenths(text, setting.min, setting.max))
            return Accepted(Number(*tenths));
        return Refused(text);
    case SettingType::Switch:
        // Accepts only these exact lowercase words; "True" or "1" is refused.
        if (text == QLatin1String("true") || text == QLatin1String("false")) {
            Value value;
            value.on = text == QLatin1String("true");
            return Accepted(value);
        }
        return Refused(text);
    case SettingType::Word:
        for (std::size_t i = 0; i < setting.words.size(); ++i)
            if (text == QLatin1String(setting.words[i]))
                return Accepted(Number(int(i)));
        return Refused(text);
    case SettingType::Quality:
        // "source" is held as 0; Quality's schema min is 1, so no accepted number is 0.
        if (text == QLatin1String("source"))
            return Accepted(Number(0));
        if (const auto number = WholeNumber(text, setting.min, setting.max))
            return Accepted(Number(*number));
        return Refused(text);
    case SettingType::Colour:
        if (const auto colour = ParseColour(text)) {
            Value value;
            value.colour = colour;
            return Accepted(value);
        }
        return Refused(text);
    case SettingType::Outline: {
        // A comma promises a colour: "5," is refused, "5" keeps the colour there is.
        Value value;
        // The width is the text before the first comma, trimmed, so "5 , #FF0000" passes.
        if (const auto width = Width(text.section(QLatin1Char(','), 0, 0).trimmed(), setting.max))
            value.decimal = *width;
        else
            return Refused(text);
        if (text.contains(QLatin1Char(','))) {
            // Takes everything after the first comma, so a second comma lands in the colour text
            // and fails ParseColour.
            const QString colourText = text.section(QLatin1Char(','), 1).trimmed();
            if (colourText.isEmpty())
                return Refused(text);
            value.colour = ParseColour(colourText);
            if (!value.colour)
                return Refused(colourText, ParseError::Part::Colour);
        }
        return Accepted(value);
    }
    case SettingType::Font: {
        Value value;
        // The family comes before the first colon and the style after it, both trimmed: "DejaVu
        // Sans:Bold" gives "DejaVu Sans" and "Bold". "Arial:" gives an empty style, and ":Bold" is
        // refused.
        value.text = text.section(QLatin1Char(':'), 0, 0).trimmed();
        value.second = text.contains(QLatin1Char(':')) ? text.section(QLatin1Char(':'), 1).trimmed() : QString();
        if (value.text.isEmpty())
            return Refused(text);
        return Accepted(value);
    }
    case SettingType::Template:
    case SettingType::Plain: {
        Value value;
        // Any text passes, an empty one included.
        value.text = text;
        return Accepted(value);
    }
    case SettingType::AbsolutePath: {
        if (!QDir::isAbsolutePath(text))
            return Refused(text);
        Value value;
        // cleanPath drops "." and ".." parts and doubled separators, so "/a/./b/../c" is held as
        // "/a/c".
        value.text = QDir::cleanPath(text);
        return Accepted(value);
    }
    }
    // Reached only for a type value outside the enum.
    return Refused(text);
}

Value DefaultValue(const Setting& setting) {
    // A default that Parse refuses gives an empty Value: File's empty default is not an absolute
    // path, so it yields Value{}.
    return Parse(setting, QString::fromUtf8(setting.defaultText)).value.value_or(Value{});
}

QString Print(const Setting& setting, const Value& value) {
    switch (setting.type) {
    case SettingType::Whole:
        return QString::number(value.number);
    case SettingType::Tenths:
        return PrintTenths(value.number);
    case SettingType::Switch:
        return value.on ? QStringLiteral("true") : QStringLiteral("false");
    case SettingType::Word:
        // An index outside the list prints as an empty string, which Parse would refuse.
        return value.number >= 0 && std::size_t(value.number) < setting.words.size()
                   ? QString::fromLatin1(setting.words[std::size_t(value.number)])
                   : QString();
    case SettingType::Quality:
        return value.number == 0 ? QStringLiteral("source") : QString::number(value.number);
    case SettingType::Colour:
        return PrintColour(value.colour.value_or(Rgba{}));
    case SettingType::Outline:
        // Shortest digits that read back the same, never an exponent.
        return QLocale::c().toString(value.decimal, 'f', QLocale::FloatingPointShortest) + QLatin1Char(',') +
               PrintColour(value.colour.value_or(Rgba{}));
    case SettingType::Font:
        return value.second.isEmpty() ? value.text : value.text + QLatin1Char(':') + value.second;
    case SettingType::Template:
    case SettingType::Plain:
    case SettingType::AbsolutePath:
        return value.text;
    }
    return {};
}

// Describes in words what Parse accepts, in the chosen language; Template and Plain accept any
// text and get an empty string.
QString Allowed(const Setting& setting, UiLanguage language) {
    const bool english = language == UiLanguage::English;
    const QString low = Limit(setting, setting.min);
    const QString high = Limit(setting, setting.max);
    switch (setting.type) {
    case SettingType::Whole:
        return (english ? QStringLiteral("a whole number from %1 to %2") : QStringLiteral("eine ganze Zahl von %1 bis %2"))
            .arg(low, high);
    case SettingType::Tenths:
        return (english ? QStringLiteral("a number from %1 to %2 in steps of 0.1")
                        : QStringLiteral("eine Zahl von %1 bis %2 in Schritten von 0,1"))
            .arg(low, high);
    case SettingType::Switch:
        return QStringLiteral("true, false");
    case SettingType::Word:
        return Words(setting, ", ");
    case SettingType::Quality:
        return (english ? QStringLiteral("“source” or a whole number from %1 to %2")
                        : QStringLiteral("„source“ oder eine ganze Zahl von %1 bis %2"))
            .arg(low, high);
    case SettingType::Colour:
        return english ? QStringLiteral("#RRGGBB or #RRGGBBAA") : QStringLiteral("#RRGGBB oder #RRGGBBAA");
    case SettingType::Outline:
        // Only the upper end is shown; the lower end of 0 comes from Width's unsigned pattern, not
        // from min.
        return (english ? QStringLiteral("a width from 0 to %1 (percent)[,#RRGGBB[AA]]")
                        : QStringLiteral("eine Breite von 0 bis %1 (Prozent)[,#RRGGBB[AA]]"))
            .arg(high);
    case SettingType::Font:
        return english ? QStringLiteral("a font name: FAMILY[:STYLE]") : QStringLiteral("einen Schriftnamen: FAMILIE[:SCHNITT]");
    case SettingType::AbsolutePath:
        return english ? QStringLiteral("an absolute path") : QStringLiteral("einen absoluten Pfad");
    case SettingType::Template:
    case SettingType::Plain:
        break;
    }
    return {};
}

QString Description(const Setting& setting, UiLanguage language) {
    QString text = setting.description.in(language);
    // Fills only these four placeholders, so other braces in a description, such as {Jahr}, stay
    // as written; {default} is the raw defaultText.
    text.replace(QLatin1String("{min}"), Limit(setting, setting.min));
    text.replace(QLatin1String("{max}"), Limit(setting, setting.max));
    text.replace(QLatin1String("{default}"), QString::fromUtf8(setting.defaultText));
    text.replace(QLatin1String("{words}"), Words(setting, ", "));
    return text;
}

// A Switch takes no value. Otherwise this returns the schema's name, or the words joined with "|"
// when none is set, so Align gives "left|center|right". File has neither and gets an empty string.
QString ValueName(const Setting& setting, UiLanguage language) {
    if (setting.type == SettingType::Switch)
        return {};
    const QString name = setting.valueName.in(language);
    return name.isEmpty() ? Words(setting, "|") : name;
}

}  // namespace bildsiegel::settings
