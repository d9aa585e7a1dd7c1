#pragma once
// Which watermark file the list on the watermark page stands for. Pure rules, so the
// window only shows the list and the dialog.

#include <QString>
#include <QStringList>

namespace bildsiegel {

// The twelve entries of the list, in order: the own-file entry, "Beispiel 1" to
// "Beispiel 10", then "Text …".
QStringList WatermarkSourceEntries();

inline constexpr int kOwnFileEntry = 0;
inline constexpr int kFirstExampleEntry = 1;
inline constexpr int kExampleCount = 10;
inline constexpr int kTextEntry = kFirstExampleEntry + kExampleCount;

// Where the examples lie: beside the program (a build tree, or a copy run from anywhere)
// when they are there, else in the installed data folder ../share/bildsiegel; the program
// folder when they are in neither, so a message names where they were expected first.
QString ExampleWatermarkFolder(const QString& programDir);

// The path of example `number` (1..10): "Bildsiegel<number>.png" in the examples' folder
// (see above), the number without leading zero. `programDir` may end in a separator or not.
QString ExampleWatermarkPath(const QString& programDir, int number);

// The watermark used while none has been chosen: the first example.
QString DefaultWatermarkPath(const QString& programDir);

// The chosen watermark, or the default while none has been chosen yet.
QString EffectiveWatermarkPath(const QString& chosen, const QString& programDir);

// What picking list entry `index` means.
struct WatermarkSourceChoice {
    enum class Kind {
        OpenDialog,  // ask for an own file; a dismissed dialog keeps the current one
        UseFile,     // `path` becomes the current watermark
        UseText,     // a text mark instead of a file
        Nothing,     // no valid entry: leave everything as it is
    };
    Kind kind = Kind::Nothing;
    QString path;
};

WatermarkSourceChoice ChoiceForEntry(int index, const QString& programDir);

}  // namespace bildsiegel
