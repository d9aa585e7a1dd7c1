#pragma once
// The controls of a text mark on the watermark page: the template, a menu that inserts
// its fields, font, size, colour, outline and alignment. Reports every change; says at
// once, under the text, when the template names a field that does not exist.

#include "app/ColourChoice.h"
#include "textmark/TextMark.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace bildsiegel {

class TextMarkPanel : public QWidget {
    Q_OBJECT
public:
    explicit TextMarkPanel(QWidget* parent = nullptr);

    textmark::TextMark textMark() const;
    void setTextMark(const textmark::TextMark& mark);
    // Empty while the template is sound; else the German error shown under it.
    QString templateError() const;

    // Tests put a stand-in for the colour dialog here.
    void setColourDialog(ColourDialog dialog) { colourDialog_ = std::move(dialog); }

    QLabel* textLabel;
    QPlainTextEdit* templateEdit;
    QToolButton* insertFieldButton;
    QLabel* templateErrorLabel;
    QLabel* fontLabel;
    QFontComboBox* fontFamilyBox;
    QComboBox* fontStyleBox;
    QLabel* fontSizeLabel;
    QSpinBox* fontSizeBox;
    QLabel* colourLabel;
    QPushButton* colourButton;
    QLabel* outlineLabel;
    QDoubleSpinBox* outlineWidthBox;
    QPushButton* outlineColourButton;
    QLabel* alignmentLabel;
    QComboBox* alignmentBox;

signals:
    void changed();

private:
    void fillStyles(const QString& preferred);
    void pickColour(QPushButton* button, QColor& colour);
    void showColours();
    void templateEdited();

    QColor colour_;
    QColor outlineColour_;
    ColourDialog colourDialog_;
    bool updating_ = false;
};

}  // namespace bildsiegel
