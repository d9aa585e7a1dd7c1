/*
 * Maps each schema setting onto the Preset field that holds it, in both directions: ValueIn packs
 * a field into a settings::Value and SetIn unpacks one, so the two switches must name the same
 * field for every id. SetFromText parses text with the schema and only then calls SetIn, and
 * TextOf prints what ValueIn reads, so a preset file's key travels text to Value to field and back
 * the same way. Enumerations travel as their underlying int in Value::number, colours as
 * settings::Rgba, and mark settings are addressed by an index into preset.marks.
 */
#include "presets/PresetSettings.h"

#include "settings/SettingSchema.h"

namespace bildsiegel {

namespace {

using settings::SettingId;
using settings::Value;

// Each builder fills one member of an otherwise default Value; the member used for an id must be
// the one SetIn reads for that id.
Value Number(int number) {
    Value value;
    value.number = number;
    return value;
}

Value Switch(bool on) {
    Value value;
    value.on = on;
    return value;
}

// `second` carries the font's style name beside the family; other text settings leave it empty.
Value Text(const QString& text, const QString& second = {}) {
    Value value;
    value.text = text;
    value.second = second;
    return value;
}

// QColor's red(), green(), blue() and alpha() are 0 to 255, so the byte casts keep every value.
settings::Rgba RgbaOf(const QColor& colour) {
    return {std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue()),
            std::uint8_t(colour.alpha())};
}

QColor ColourOf(settings::Rgba rgba) { return QColor(rgba.red, rgba.green, rgba.blue, rgba.alpha); }

}  // namespace

// A setting is per mark exactly when its schema section is the string "watermark"; qstrcmp
// compares the C strings, so "output" or "rights" gives false.
bool IsMarkSetting(const settings::Setting& setting) { return qstrcmp(setting.section, "watermark") == 0; }

// Both lookups call at() before the switch, so `mark` must index an existing mark even for an
// output or rights id; otherwise std::vector::at throws std::out_of_range.
Value ValueIn(const Preset& preset, SettingId id, int mark) {
    const PresetWatermark& watermark = preset.marks.at(size_t(mark)).watermark;
    const textmark::TextMarkStyle& style = watermark.text.style;
    const WatermarkSettings& placement = preset.marks.at(size_t(mark)).settings;
    const OutputChoices& output = preset.output;
    switch (id) {
    // SetIn casts the same number back, so 0, 1 and 2 stand for Example, File and Text in both
    // directions.
    case SettingId::Source: return Number(int(watermark.kind));
    case SettingId::Example: return Number(watermark.example);
    case SettingId::File: return Text(watermark.file);
    case SettingId::Text: return Text(watermark.text.templateText);
    case SettingId::Font: return Text(style.family, style.styleName);
    case SettingId::Colour: {
        Value value;
        value.colour = RgbaOf(style.colour);
        return value;
    }
    case SettingId::Outline: {
        Value value;
        value.decimal = style.outlinePercent;
        value.colour = RgbaOf(style.outlineColour);
        return value;
    }
    case SettingId::Align: return Number(int(style.alignment));
    case SettingId::FontSize: return Number(style.fontPixelSize);
    case SettingId::Position: return Number(int(placement.anchor));
    case SettingId::Visibility: return Number(placement.visibility);
    case SettingId::Fit: return Switch(placement.fitToPhoto);
    case SettingId::Shadow: return Switch(placement.shadow);
    case SettingId::Size: return Number(placement.sizePercent);
    case SettingId::SizeOf: return Number(int(placement.sizeReference));
    case SettingId::Margin: return Number(placement.marginPerMille);
    case SettingId::Tile: return Switch(placement.tile);
    case SettingId::Adapt: return Number(int(placement.adapt));
    case SettingId::MarkDark: return Text(watermark.darkFile);
    case SettingId::Plate: return Switch(placement.plate);
    case SettingId::PlateColour: {
        Value value;
        // plateColour is packed as 0xAARRGGBB; each shift moves one byte down and the cast keeps
        // its low eight bits, e.g. 0x80FF2000 gives red 0xFF, green 0x20, blue 0x00, alpha 0x80.
        value.colour = {std::uint8_t(placement.plateColour >> 16), std::uint8_t(placement.plateColour >> 8),
                        std::uint8_t(placement.plateColour), std::uint8_t(placement.plateColour >> 24)};
        return value;
    }
    case SettingId::PlatePadding: return Number(placement.platePaddingPercent);
    case SettingId::Angle: return Number(placement.angleTenths);
    case SettingId::MaxSize: return Number(output.maxLongestSide);
    case SettingId::Suffix: return Text(output.nameSuffix);
    case SettingId::OnConflict: return Number(int(output.onConflict));
    case SettingId::Metadata: return Number(int(output.metadata));
    case SettingId::Format: return Number(int(output.format));
    // A preset without its own JPEG quality is written as 0, which SetIn turns back into
    // std::nullopt.
    case SettingId::Quality: return Number(output.jpegQuality.value_or(0));
    case SettingId::Creator: return Text(output.rights.creator);
    case SettingId::CopyrightNotice: return Text(output.rights.copyright);
    case SettingId::Credit: return Text(output.rights.credit);
    case SettingId::UsageTerms: return Text(output.rights.usageTerms);
    case SettingId::WebStatement: return Text(output.rights.webStatement);
    case SettingId::LicensorUrl: return Text(output.rights.licensorUrl);
    case SettingId::Marked: return Switch(output.rights.marked);
    case SettingId::RightsPolicy: return Number(int(output.rights.policy));
    }
    // Reached only for an id outside the enumerators handled above; the default Value carries
    // nothing.
    return {};
}

// Mirrors ValueIn case by case and, like it, resolves `mark` with at() first, so an invalid index
// throws even for settings held once per preset.
void SetIn(Preset& preset, SettingId id, const Value& value, int mark) {
    PresetWatermark& watermark = preset.marks.at(size_t(mark)).watermark;
    textmark::TextMarkStyle& style = watermark.text.style;
    WatermarkSettings& placement = preset.marks.at(size_t(mark)).settings;
    OutputChoices& output = preset.output;
    switch (id) {
    case SettingId::Source: watermark.kind = PresetWatermark::Kind(value.number); break;
    case SettingId::Example: watermark.example = value.number; break;
    case SettingId::File: watermark.file = value.text; break;
    case SettingId::Text: watermark.text.templateText = value.text; break;
    case SettingId::Font:
        style.family = value.text;
        style.styleName = value.second;
        break;
    case SettingId::Colour:
        // Without a colour in the value the current colour stays.
        if (value.colour)
            style.colour = ColourOf(*value.colour);
        break;
    case SettingId::Outline:
        style.outlinePercent = value.decimal;
        if (value.colour)  // a width alone keeps the colour
            style.outlineColour = ColourOf(*value.colour);
        break;
    case SettingId::Align: style.alignment = textmark::TextAlignment(value.number); break;
    case SettingId::FontSize: style.fontPixelSize = value.number; break;
    case SettingId::Position: placement.anchor = WatermarkAnchor(value.number); break;
    case SettingId::Visibility: placement.visibility = value.number; break;
    case SettingId::Fit: placement.fitToPhoto = value.on; break;
    case SettingId::Shadow: placement.shadow = value.on; break;
    case SettingId::Size: placement.sizePercent = value.number; break;
    case SettingId::SizeOf: placement.sizeReference = SizeReference(value.number); break;
    case SettingId::Margin: placement.marginPerMille = value.number; break;
    case SettingId::Tile: placement.tile = value.on; break;
    case SettingId::Adapt: placement.adapt = MarkAdaptation(value.number); break;
    case SettingId::MarkDark: watermark.darkFile = value.text; break;
    case SettingId::Plate: placement.plate = value.on; break;
    case SettingId::PlateColour:
        // Packs the four bytes back as 0xAARRGGBB, the inverse of ValueIn: alpha 0x80, red 0xFF,
        // green 0x20, blue 0x00 gives 0x80FF2000.
        if (value.colour)
            placement.plateColour = std::uint32_t(value.colour->alpha) << 24 | std::uint32_t(value.colour->red) << 16 |
                                    std::uint32_t(value.colour->green) << 8 | value.colour->blue;
        break;
    case SettingId::PlatePadding: placement.platePaddingPercent = value.number; break;
    case SettingId::Angle: placement.angleTenths = value.number; break;
    case SettingId::MaxSize: output.maxLongestSide = value.number; break;
    case SettingId::Suffix: output.nameSuffix = value.text; break;
    case SettingId::OnConflict: output.onConflict = imaging::NameConflict(value.number); break;
    case SettingId::Metadata: output.metadata = imaging::MetadataChoice(value.number); break;
    case SettingId::Format: output.format = OutputFormat(value.number); break;
    case SettingId::Quality:
        // 0 means no quality of its own (the source JPEG's is used); any other number is kept as
        // given.
        output.jpegQuality = value.number == 0 ? std::nullopt : std::optional<int>(value.number);
        break;
    case SettingId::Creator: output.rights.creator = value.text; break;
    case SettingId::CopyrightNotice: output.rights.copyright = value.text; break;
    case SettingId::Credit: output.rights.credit = value.text; break;
    case SettingId::UsageTerms: output.rights.usageTerms = value.text; break;
    case SettingId::WebStatement: output.rights.webStatement = value.text; break;
    case SettingId::LicensorUrl: output.rights.licensorUrl = value.text; break;
    case SettingId::Marked: output.rights.marked = value.on; break;
    case SettingId::RightsPolicy: output.rights.policy = imaging::RightsPolicy(value.number); break;
    }
}

std::optional<settings::ParseError> SetFromText(Preset& preset, const settings::Setting& setting, const QString& text,
                                                int mark) {
    // Parsing comes first and SetIn runs only for a parsed value, so a wrong text leaves `preset`
    // untouched and hands back the parser's error.
    settings::Parsed parsed = settings::Parse(setting, text);
    if (!parsed.value)
        return parsed.error;
    SetIn(preset, setting.id, *parsed.value, mark);
    return std::nullopt;
}

// Looks up the schema entry for `id` and prints the Value that ValueIn reads, the same path a
// preset file's value takes when it is written.
QString TextOf(const Preset& preset, SettingId id, int mark) {
    return settings::Print(settings::SettingFor(id), ValueIn(preset, id, mark));
}

}  // namespace bildsiegel
