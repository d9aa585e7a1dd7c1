#pragma once
// Where each setting of the schema lives in a Preset: the one bridge between a setting's
// text (settings/) and the structs the window, the tool and the batch use.

#include "presets/Preset.h"
#include "settings/SettingText.h"

#include <optional>

namespace bildsiegel {

// The settings of the schema's "watermark" section are held once per mark; the others
// (output, rights) once per preset.
bool IsMarkSetting(const settings::Setting& setting);

// `mark` (an index into preset.marks, which must hold it) says which mark a mark setting
// is read from or written to; the others ignore it.
settings::Value ValueIn(const Preset& preset, settings::SettingId id, int mark = 0);
void SetIn(Preset& preset, settings::SettingId id, const settings::Value& value, int mark = 0);

// Reads `text` as `setting` into `preset`, or leaves it and says what is wrong. The tool's
// options and a preset file's keys both come through here.
std::optional<settings::ParseError> SetFromText(Preset& preset, const settings::Setting& setting, const QString& text,
                                                int mark = 0);

// The text `preset` holds for `id`, as a preset file writes it.
QString TextOf(const Preset& preset, settings::SettingId id, int mark = 0);

}  // namespace bildsiegel
