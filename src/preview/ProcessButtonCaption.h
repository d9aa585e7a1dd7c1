#pragma once
// The caption of the processing button, which counts the chosen photographs.

#include <QString>

namespace bildsiegel {

// "12 Dateien mit Bildsiegel versehen"; the same plural for one photograph.
inline QString ProcessButtonCaption(int photoCount) {
    return QString::number(photoCount) + QStringLiteral(" Dateien mit Bildsiegel versehen");
}

}  // namespace bildsiegel
