#pragma once
// A number of files as the window says it: "1 Datei", "2 Dateien", "0 Dateien".
// Header only, so every part that counts files words it alike.

#include <QString>

namespace bildsiegel::selection {

inline QString FileCount(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" Datei") : QStringLiteral(" Dateien"));
}

}  // namespace bildsiegel::selection
