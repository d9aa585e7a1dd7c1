#pragma once
// Where presets live: one file per preset, NAME.ini, in the user's configuration folder
// ($XDG_CONFIG_HOME/Bildsiegel/Voreinstellungen, usually ~/.config/...).

#include "imaging/Result.h"

#include <QString>
#include <QStringList>

namespace bildsiegel {

QString PresetFolder();
// The names of the stored presets, sorted as people sort.
QStringList PresetNames();
QString PresetPath(const QString& name);
// Why `name` cannot name a preset file (empty, a path separator, a leading dot, control
// characters, too long), in German; empty when it can.
QString PresetNameProblem(const QString& name);
// `--preset NAME|FILE`: a path when it holds a "/" or ends in ".ini", else a stored name.
QString PresetPathFor(const QString& nameOrFile);
imaging::Result DeletePreset(const QString& name);

}  // namespace bildsiegel
