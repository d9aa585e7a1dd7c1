#pragma once
// The caption of the processing button, which counts the chosen photographs.

#include "selection/FileCount.h"

#include <QString>

namespace bildsiegel {

// "1 Datei mit Bildsiegel versehen", "12 Dateien mit Bildsiegel versehen".
inline QString ProcessButtonCaption(int photoCount) {
    return selection::FileCount(photoCount) + QStringLiteral(" mit Bildsiegel versehen");
}

}  // namespace bildsiegel
