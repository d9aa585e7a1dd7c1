#pragma once
// Where each setting of the schema lives in a Preset: the one bridge between a setting's
// text (settings/) and the structs the window, the tool and the batch use.

#include "presets/Preset.h"
#include "settings/SettingText.h"

#include <optional>

namespace bildsiegel {

settings::Value ValueIn(const Preset& preset, settings::SettingId id);
void SetIn(Preset& preset, settings::SettingId id, const settings::Value& value);

// Reads `text` as `setting` into `preset`, or leaves it and says what is wrong. The tool's
// options and a preset file's keys both come through here.
std::optional<settings::ParseError> SetFromText(Preset& preset, const settings::Setting& setting, const QString& text);

// The text `preset` holds for `id`, as a preset file writes it.
QString TextOf(const Preset& preset, settings::SettingId id);

}  // namespace bildsiegel
