/*
 * Builds the entries of the watermark source list and turns a picked entry into an action: the
 * own-file dialog, an example file, or a text mark. Example paths come from
 * ExampleWatermarkFolder, which checks for the first example beside the program, then in
 * ../share/bildsiegel, and otherwise falls back to the program folder.
 */
#include "preview/WatermarkSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace bildsiegel {

// The entry order gives index 0 to the own-file entry, 1 to 10 to the examples, and 11 to the text
// entry, matching the constants ChoiceForEntry uses.
QStringList WatermarkSourceEntries() {
    QStringList entries{QCoreApplication::translate("WatermarkSource", "Auswahl einer eigenen Datei...")};
    for (int n = 1; n <= kExampleCount; ++n)
        entries << QCoreApplication::translate("WatermarkSource", "Beispiel %1").arg(n);
    entries << QCoreApplication::translate("WatermarkSource", "Text …");
    return entries;
}

// Only the first example's presence decides the folder.
QString ExampleWatermarkFolder(const QString& programDir) {
    const QString first = QStringLiteral("Bildsiegel1.png");
    if (QFileInfo(QDir(programDir).filePath(first)).isFile())
        return programDir;
    const QString installed = QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../share/bildsiegel")));
    if (QFileInfo(QDir(installed).filePath(first)).isFile())
        return installed;
    return programDir;
}

QString ExampleWatermarkPath(const QString& programDir, int number) {
    return QDir(ExampleWatermarkFolder(programDir)).filePath(QStringLiteral("Bildsiegel%1.png").arg(number));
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
    // For example, index 3 gives number 3 - 1 + 1 = 3, so the path ends in Bildsiegel3.png.
    if (index >= kFirstExampleEntry && index < kFirstExampleEntry + kExampleCount)
        return {Kind::UseFile, ExampleWatermarkPath(programDir, index - kFirstExampleEntry + 1)};
    if (index == kTextEntry)
        return {Kind::UseText, {}};
    // Any other index, such as -1 or 12, gives Kind::Nothing with an empty path.
    return {};
}

}  // namespace bildsiegel
