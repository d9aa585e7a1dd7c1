#pragma once
// A number of files as the window says it: "1 Datei", "2 Dateien", "0 Dateien".
// Header only, so every part that counts files words it alike.

#include <QCoreApplication>
#include <QString>

namespace bildsiegel::selection {

// The German wording picks its source text by the count, so the program says it right
// without any translation loaded; a translation gives each source its own plural forms.
inline QString FileCount(int count) {
    return count == 1 ? QCoreApplication::translate("FileCount", "%n Datei", nullptr, count)
                      : QCoreApplication::translate("FileCount", "%n Dateien", nullptr, count);
}

}  // namespace bildsiegel::selection
