/*
 * Locates the program's settings files under the user's generic configuration folder and merges
 * one window's edits over what is already stored. Each merge starts from the stored value, which
 * another window may have written since, and overwrites a field only where this window's `before`
 * and `now` differ, so every field this window left alone keeps the stored value. Some fields
 * count as one choice and are compared and taken together: font family with style name, and a
 * watermark's kind, example and files. RememberIfChanged applies the same rule to a single
 * settings key.
 */
#include "app/RememberedSettings.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

namespace bildsiegel {

namespace {

// Both files sit in this one subfolder; QStandardPaths supplies the platform's configuration root.
QString ConfigFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Bildsiegel"));
}

}  // namespace

// The caller owns the returned QSettings; IniFormat keeps the settings in a text file at this path
// rather than in a platform store.
std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QDir(ConfigFolder()).filePath(QStringLiteral("Bildsiegel.ini")),
                                       QSettings::IniFormat);
}

QString LastSessionPath() { return QDir(ConfigFolder()).filePath(QStringLiteral("zuletzt.ini")); }

namespace {

template <typename T>
void TakeChanged(T& merged, const T& before, const T& now) {
    // Written with == alone, so any field type that has an equality operator can be merged; an
    // unchanged field leaves `merged` holding the stored value.
    if (!(before == now)) merged = now;
}

}  // namespace

#define BILDSIEGEL_TAKE(field) TakeChanged(merged.field, before.field, now.field)

textmark::TextMark MergedChanges(const textmark::TextMark& stored, const textmark::TextMark& before,
                                 const textmark::TextMark& now) {
    textmark::TextMark merged = stored;
    // Example: another window stored a new colour while this one changed only the pixel size; for
    // colour `before` equals `now`, so the stored colour stays, and the new size is laid over it.
    BILDSIEGEL_TAKE(templateText);
    // Family and style name are one choice in the font dialog.
    if (before.style.family != now.style.family || before.style.styleName != now.style.styleName) {
        merged.style.family = now.style.family;
        merged.style.styleName = now.style.styleName;
    }
    BILDSIEGEL_TAKE(style.colour);
    BILDSIEGEL_TAKE(style.outlinePercent);
    BILDSIEGEL_TAKE(style.outlineColour);
    BILDSIEGEL_TAKE(style.alignment);
    BILDSIEGEL_TAKE(style.fontPixelSize);
    return merged;
}

namespace {

PresetMark MergedMark(const PresetMark& stored, const PresetMark& before, const PresetMark& now) {
    PresetMark merged = stored;
    // The source with its example or file and the dark variant given for it is one choice;
    // the text's settings are kept apart, so a text set in one window survives an example
    // chosen in another.
    if (before.watermark.kind != now.watermark.kind || before.watermark.example != now.watermark.example ||
        before.watermark.file != now.watermark.file || before.watermark.darkFile != now.watermark.darkFile) {
        merged.watermark.kind = now.watermark.kind;
        merged.watermark.example = now.watermark.example;
        merged.watermark.file = now.watermark.file;
        merged.watermark.darkFile = now.watermark.darkFile;
    }
    // The text is merged field by field from the stored mark's text, apart from the source group
    // above.
    merged.watermark.text = MergedChanges(stored.watermark.text, before.watermark.text, now.watermark.text);
    BILDSIEGEL_TAKE(settings.visibility);
    BILDSIEGEL_TAKE(settings.fitToPhoto);
    BILDSIEGEL_TAKE(settings.anchor);
    BILDSIEGEL_TAKE(settings.shadow);
    BILDSIEGEL_TAKE(settings.marginPerMille);
    BILDSIEGEL_TAKE(settings.sizePercent);
    BILDSIEGEL_TAKE(settings.sizeReference);
    BILDSIEGEL_TAKE(settings.tile);
    BILDSIEGEL_TAKE(settings.angleTenths);
    BILDSIEGEL_TAKE(settings.adapt);
    BILDSIEGEL_TAKE(settings.plate);
    BILDSIEGEL_TAKE(settings.plateColour);
    BILDSIEGEL_TAKE(settings.platePaddingPercent);
    return merged;
}

}  // namespace

Preset MergedChanges(const Preset& stored, const Preset& before, const Preset& now) {
    Preset merged = stored;
    // A list this window made longer or shorter is taken whole; else mark by mark.
    if (before.marks.size() != now.marks.size()) {
        merged.marks = now.marks;
    } else {
        // `before` and `now` have equal length here, but `stored` may differ if another window
        // changed the count; the bound keeps i inside `stored`, whose copy `merged` is. Example:
        // stored holds 1 mark, now holds 2: only mark 0 is merged, and the result keeps stored's
        // single mark.
        for (size_t i = 0; i < std::min(merged.marks.size(), now.marks.size()); ++i)
            merged.marks[i] = MergedMark(stored.marks[i], before.marks[i], now.marks[i]);
    }
    BILDSIEGEL_TAKE(output.maxLongestSide);
    BILDSIEGEL_TAKE(output.nameSuffix);
    BILDSIEGEL_TAKE(output.onConflict);
    BILDSIEGEL_TAKE(output.metadata);
    BILDSIEGEL_TAKE(output.format);
    BILDSIEGEL_TAKE(output.jpegQuality);
    BILDSIEGEL_TAKE(output.rights);
    return merged;
}

#undef BILDSIEGEL_TAKE

bool RememberIfChanged(QSettings& settings, const QString& key, const QVariant& before, const QVariant& now) {
    // QVariant equality decides; with no change the key is left as stored, whatever another window
    // wrote there.
    if (before == now) return false;
    settings.setValue(key, now);
    return true;
}

}  // namespace bildsiegel
