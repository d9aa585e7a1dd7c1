#pragma once
// The one list of settings. The tool's options and --help, the preset reader and writer,
// the window's ranges and defaults, the manual page and the bash completion are all read
// from it; none of them spells a key, a range or a word of its own.

#include "settings/Setting.h"

#include <QStringView>

#include <span>

namespace bildsiegel::settings {

// Every setting, in SettingId order.
std::span<const Setting> AllSettings();

const Setting& SettingFor(SettingId id);

// The setting a preset key or option name (without dashes) stands for, old keys included;
// null for none.
const Setting* SettingKeyed(QStringView key);

}  // namespace bildsiegel::settings
