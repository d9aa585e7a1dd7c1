#pragma once
// A text mark: the template and how its text looks. Drawn per photograph at the size the
// placement rules give, then laid on like an image watermark.

#include <QColor>
#include <QString>

namespace bildsiegel::textmark {

enum class TextAlignment { Left, Center, Right };

struct TextMarkStyle {
    QString family = QStringLiteral("DejaVu Sans");
    QString styleName = QStringLiteral("Bold");
    QColor colour = QColor(255, 255, 255, 255);        // with alpha
    double outlinePercent = 0.0;                        // of the font's pixel size; 0: none
    QColor outlineColour = QColor(0, 0, 0, 255);
    TextAlignment alignment = TextAlignment::Center;
    int fontPixelSize = 64;  // "Schriftgröße": the size without fitting

    friend bool operator==(const TextMarkStyle&, const TextMarkStyle&) = default;
};

struct TextMark {
    QString templateText;
    TextMarkStyle style;

    friend bool operator==(const TextMark&, const TextMark&) = default;
};

inline constexpr double kMaxOutlinePercent = 25.0;
inline constexpr int kMinFontPixelSize = 4;
inline constexpr int kMaxFontPixelSize = 2000;

}  // namespace bildsiegel::textmark
