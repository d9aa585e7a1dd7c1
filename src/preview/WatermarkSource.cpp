#include "preview/WatermarkSource.h"

#include <QDir>

namespace bildsiegel {

QStringList WatermarkSourceEntries() {
    QStringList entries{QStringLiteral("Auswahl einer eigenen Datei...")};
    for (int n = 1; n <= kExampleCount; ++n)
        entries << QStringLiteral("Beispiel %1").arg(n);
    entries << QStringLiteral("Text …");
    return entries;
}

QString ExampleWatermarkPath(const QString& programDir, int number) {
    return QDir(programDir).filePath(QStringLiteral("Bildsiegel%1.png").arg(number));
}

QString DefaultWatermarkPath(const QString& programDir) {
    return ExampleWatermarkPath(programDir, 1);
}

QString EffectiveWatermarkPath(const QString& chosen, const QString& programDir) {
    return chosen.isEmpty() ? DefaultWatermarkPath(programDir) : chosen;
}

WatermarkSourceChoice ChoiceForEntry(int index, const QString& programDir) {
    using Kind = WatermarkSourceChoice::Kind;
    if (index == kOwnFileEntry)
        return {Kind::OpenDialog, {}};
    if (index >= kFirstExampleEntry && index < kFirstExampleEntry + kExampleCount)
        return {Kind::UseFile, ExampleWatermarkPath(programDir, index - kFirstExampleEntry + 1)};
    if (index == kTextEntry)
        return {Kind::UseText, {}};
    return {};
}

}  // namespace bildsiegel
