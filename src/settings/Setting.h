#pragma once
// What the program knows about one setting: the key a preset file and the command line
// spell it with, what its text may be, its default and what it means.

#include "language/UiLanguage.h"

#include <QString>

#include <span>

namespace bildsiegel::settings {

// Every setting, in the order a preset file holds them and --help lists them.
enum class SettingId {
    Source, Example, File, Text, Font, Colour, Outline, Align, FontSize,
    Position, Visibility, Fit, Shadow, Size, SizeOf, Margin, Tile, Angle,
    Adapt, MarkDark, Plate, PlateColour, PlatePadding,
    MaxSize, Suffix, OnConflict, Metadata, Format, Quality,
    Creator, CopyrightNotice, Credit, UsageTerms, WebStatement, LicensorUrl, Marked, RightsPolicy,
};

enum class SettingType {
    Whole,         // digits only, from `min` to `max`
    Tenths,        // "2.5" or "2,5": a multiple of 0.1 from min/10 to max/10, held in tenths;
                   // a leading minus only where min is below 0
    Switch,        // true | false in a file; --key and, where named, --no-key on the command line
    Word,          // one of `words`, held as its index
    Quality,       // "source" (held as 0) or a whole number from `min` to `max`
    Colour,        // #RRGGBB or #RRGGBBAA
    Outline,       // WIDTH[,#RRGGBB[AA]]: a decimal width from 0 to `max` percent, a colour
    Font,          // FAMILY[:STYLE]
    Template,      // the text mark's template; a preset file escapes its line breaks
    Plain,         // any text
    AbsolutePath,  // an absolute file path
};

// A text in the program's two languages.
struct Bilingual {
    const char* german = "";
    const char* english = "";
    QString in(UiLanguage language) const {
        return QString::fromUtf8(language == UiLanguage::English ? english : german);
    }
};

struct Setting {
    SettingId id;
    const char* key;      // the preset key and, with two dashes, the option
    const char* section;  // the preset file's section: "watermark", "output" or "rights"
    SettingType type;
    int min = 0;  // Whole, Quality, Tenths (in tenths); Outline: 0
    int max = 0;  // likewise; Outline: the widest outline in percent
    std::span<const char* const> words = {};  // Word: in the order of the value's enum
    const char* defaultText = "";        // the default as a preset file writes it
    // --help's name for the value; empty for a Word: its words joined by "|".
    Bilingual valueName = {};
    // --help's text: {min}, {max}, {default} and {words} stand for what the schema says.
    Bilingual description = {};
    bool isOption = true;              // false: a preset file's key only
    const char* offSwitch = nullptr;   // Switch: the option that turns it off, e.g. "no-fit"
    Bilingual offDescription = {};
    // The setting belongs to another one's choice: a text mark's style to "text", given
    // on the command line only with --text and kept in a preset only with source = text.
    const char* onlyWith = nullptr;
    std::span<const char* const> oldKeys = {};  // what older presets called it, read as well
};

}  // namespace bildsiegel::settings
