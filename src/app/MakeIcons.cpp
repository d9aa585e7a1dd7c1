// Build-time tool: writes the program icon as PNG files for the desktop's icon theme.
// Usage: bildsiegel-make-icons <output folder>  -> <folder>/<N>x<N>/apps/bildsiegel.png
#include "app/AppIcon.h"

#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int size : bildsiegel::kAppIconSizes) {
        const QString dir = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
        if (!QDir().mkpath(dir)) return 1;
        if (!bildsiegel::DrawAppIcon(size).save(QDir(dir).filePath(QStringLiteral("bildsiegel.png"))))
            return 1;
    }
    return 0;
}
