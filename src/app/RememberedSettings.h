#pragma once
// Where the window remembers what the user set, across starts: the program's settings file
// in the user's configuration folder ($XDG_CONFIG_HOME/Bildsiegel/Bildsiegel.ini, usually
// under ~/.config), which the presets' bar shares, and beside it the watermark page's last
// state, written as a preset ("zuletzt.ini") so every setting a preset knows is kept.

#include <QSettings>
#include <QString>

#include <memory>

namespace bildsiegel {

std::unique_ptr<QSettings> OpenSettings();
QString LastSessionPath();

}  // namespace bildsiegel
