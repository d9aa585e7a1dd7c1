#pragma once
// The program's look: a light, flat style in place of the desktop's theme, and a UI font
// close to the one the window was laid out for.

#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>

class QApplication;

namespace bildsiegel {

inline constexpr const char* kStyleName = "Fusion";

QPalette LightPalette();
// Tahoma 8 pt where installed, else the desktop's UI font at the same size.
QFont WindowFont();

// Applies the named style, the light palette and the window font. When the style is
// missing, `reportMissing` gets "Stil '<name>' nicht gefunden" and the program goes on in
// the standard look. Returns whether the style was applied.
bool ApplyLook(QApplication& app, const QString& styleName,
               const std::function<void(const QString&)>& reportMissing);

}  // namespace bildsiegel
