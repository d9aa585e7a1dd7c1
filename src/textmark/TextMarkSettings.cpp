/*
 * Writes the text mark's template and style under one settings group and reads them back. Each
 * value that is missing, unreadable or out of range is repaired on its own, so one bad entry does
 * not discard the rest.
 */
#include "textmark/TextMarkSettings.h"

#include <algorithm>

namespace bildsiegel::textmark {

namespace {

const QString kGroup = QStringLiteral("Textsiegel");

}  // namespace

void StoreTextMark(QSettings& settings, const TextMark& mark) {
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("text"), mark.templateText);
    settings.setValue(QStringLiteral("family"), mark.style.family);
    settings.setValue(QStringLiteral("style"), mark.style.styleName);
    // HexArgb keeps the alpha in the stored text, e.g. #80ffffff for half-transparent white.
    settings.setValue(QStringLiteral("colour"), mark.style.colour.name(QColor::HexArgb));
    settings.setValue(QStringLiteral("outline"), mark.style.outlinePercent);
    settings.setValue(QStringLiteral("outlineColour"), mark.style.outlineColour.name(QColor::HexArgb));
    // Stored as the enum's number, 0 to 2 in declaration order.
    settings.setValue(QStringLiteral("alignment"), int(mark.style.alignment));
    settings.setValue(QStringLiteral("fontSize"), mark.style.fontPixelSize);
    settings.endGroup();
}

std::optional<TextMark> RestoreTextMark(QSettings& settings) {
    settings.beginGroup(kGroup);
    std::optional<TextMark> restored;
    // The template's key alone decides whether anything was stored.
    if (settings.contains(QStringLiteral("text"))) {
        TextMark mark;
        TextMarkStyle& style = mark.style;
        mark.templateText = settings.value(QStringLiteral("text")).toString();
        style.family = settings.value(QStringLiteral("family"), style.family).toString();
        style.styleName = settings.value(QStringLiteral("style"), style.styleName).toString();
        // A missing or malformed colour gives an invalid QColor, which leaves the default in
        // place.
        if (const QColor c = QColor::fromString(settings.value(QStringLiteral("colour")).toString()); c.isValid())
            style.colour = c;
        // Clamped: a stored 40 becomes 25, a negative value 0.
        style.outlinePercent =
            std::clamp(settings.value(QStringLiteral("outline"), 0.0).toDouble(), 0.0, kMaxOutlinePercent);
        if (const QColor c = QColor::fromString(settings.value(QStringLiteral("outlineColour")).toString()); c.isValid())
            style.outlineColour = c;
        const int alignment = settings.value(QStringLiteral("alignment"), int(style.alignment)).toInt();
        // Any other number leaves the default, Center.
        if (alignment >= int(TextAlignment::Left) && alignment <= int(TextAlignment::Right))
            style.alignment = TextAlignment(alignment);
        // Clamped: a stored 1 becomes 4, a stored 5000 becomes 2000.
        style.fontPixelSize = std::clamp(settings.value(QStringLiteral("fontSize"), style.fontPixelSize).toInt(),
                                         kMinFontPixelSize, kMaxFontPixelSize);
        restored = mark;
    }
    // Reached on both paths, so the group is closed whether or not anything was found.
    settings.endGroup();
    return restored;
}

}  // namespace bildsiegel::textmark
