#pragma once
// Where the window remembers what the user set, across starts: the program's settings file
// in the user's configuration folder ($XDG_CONFIG_HOME/Bildsiegel/Bildsiegel.ini, usually
// under ~/.config), which the presets' bar shares, and beside it the watermark page's last
// state, written as a preset ("zuletzt.ini") so every setting a preset knows is kept.

//
// Two windows may be open at once. Each writes only what it changed itself, when it
// changed it, so the one closed last does not take back what the other set.

#include "presets/Preset.h"
#include "textmark/TextMark.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace bildsiegel {

std::unique_ptr<QSettings> OpenSettings();
QString LastSessionPath();

// What is stored now (perhaps by another window since), with every setting this window
// changed from `before` to `now` laid over it; the others stay as stored.
Preset MergedChanges(const Preset& stored, const Preset& before, const Preset& now);
textmark::TextMark MergedChanges(const textmark::TextMark& stored, const textmark::TextMark& before,
                                 const textmark::TextMark& now);

// Writes `key` only when this window changed it from `before`; true when it did.
bool RememberIfChanged(QSettings& settings, const QString& key, const QVariant& before, const QVariant& now);

}  // namespace bildsiegel
