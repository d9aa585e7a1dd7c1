#pragma once
// The one reading and writing of a setting's text. The tool's options and a preset file's
// values both go through Parse(), so they accept and refuse exactly the same texts.

#include "settings/Setting.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace bildsiegel::settings {

struct Rgba {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A setting's value, read from its text. Which fields mean something depends on the type:
// `number` for Whole, Tenths (in tenths), Word (the index), Quality (0: "source");
// `on` for Switch; `colour` for Colour; `decimal` and, when given, `colour` for Outline;
// `text` (and `second`, the style) for Font, Template, Plain and AbsolutePath.
struct Value {
    int number = 0;
    bool on = false;
    double decimal = 0.0;
    std::optional<Rgba> colour;
    QString text;
    QString second;
};

// What is wrong with a text: the whole of it, or the colour part of an outline.
struct ParseError {
    enum class Part { Whole, Colour };
    Part part = Part::Whole;
    QString offending;  // the text, or the colour part
};

struct Parsed {
    std::optional<Value> value;
    ParseError error;  // when there is no value
};

Parsed Parse(const Setting& setting, const QString& text);

// The default, read from the schema's text.
Value DefaultValue(const Setting& setting);

// The text Parse() reads back as `value`, as a preset file writes it.
QString Print(const Setting& setting, const Value& value);

// What the text of `setting` may be, for a message: "eine ganze Zahl von 0 bis 255",
// "image, short-side".
QString Allowed(const Setting& setting, UiLanguage language);

// The --help text of the option, and its value's name ("N", "image|short-side").
QString Description(const Setting& setting, UiLanguage language);
QString ValueName(const Setting& setting, UiLanguage language);

// #RRGGBB or #RRGGBBAA (not #AARRGGBB, which QColor reads), and back as #RRGGBBAA.
std::optional<Rgba> ParseColour(const QString& text);
QString PrintColour(Rgba colour);

}  // namespace bildsiegel::settings
