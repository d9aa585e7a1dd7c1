#pragma once
// Where the window remembers what the user set, across starts: the program's file in the
// user's configuration folder (XDG_CONFIG_HOME, usually ~/.config/bildsiegel/).

#include <QSettings>

#include <memory>

namespace bildsiegel {

std::unique_ptr<QSettings> OpenSettings();

}  // namespace bildsiegel
