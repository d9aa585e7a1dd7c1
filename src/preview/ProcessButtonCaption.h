#pragma once
// The caption of the processing button, which counts the chosen photographs.

#include <QCoreApplication>
#include <QString>

namespace bildsiegel {

// "1 Datei mit Bildsiegel versehen", "12 Dateien mit Bildsiegel versehen".
// A whole sentence per source text, as FileCount has it, so a translation can put the
// count where its language wants it.
inline QString ProcessButtonCaption(int photoCount) {
    return photoCount == 1
               ? QCoreApplication::translate("ProcessButtonCaption", "%n Datei mit Bildsiegel versehen", nullptr,
                                             photoCount)
               : QCoreApplication::translate("ProcessButtonCaption", "%n Dateien mit Bildsiegel versehen", nullptr,
                                             photoCount);
}

}  // namespace bildsiegel
