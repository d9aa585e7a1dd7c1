#pragma once
// The program's icon, drawn in code so that every size is crisp and no image files are
// needed at run time: a landscape photograph with a red seal on its corner.

#include <QIcon>
#include <QImage>
#include <QList>

namespace bildsiegel {

inline const QList<int> kAppIconSizes{16, 20, 24, 32, 40, 48, 64};

QImage DrawAppIcon(int size);  // ARGB32, size x size
QIcon AppIcon();               // every size of kAppIconSizes

}  // namespace bildsiegel
