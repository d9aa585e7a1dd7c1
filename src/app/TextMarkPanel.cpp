/*
 * Builds the text-mark editor at fixed positions and keeps it in step with a textmark::TextMark.
 * setTextMark writes a mark into the controls, and textMark reads them back into a new one. The
 * two colours live in colour_ and outlineColour_ rather than in any control, so pickColour and
 * showColours carry them to the buttons. Every edit emits changed, except while setTextMark is
 * filling the controls, which it marks with updating_. The template's parse error is shown under
 * the field after each edit and after each setTextMark.
 */
#include "app/TextMarkPanel.h"

#include "app/ColourChoice.h"
#include "app/PlacedWidgets.h"
#include "settings/SettingSchema.h"
#include "textmark/TextTemplate.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

namespace bildsiegel {

TextMarkPanel::TextMarkPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("textMarkPanel"));
    resize(808, 124);
    // Seeds colour_ and outlineColour_ from the style's defaults so they hold defined values
    // before the setTextMark call at the end of the constructor overwrites them.
    const textmark::TextMarkStyle defaults;
    colour_ = defaults.colour;
    outlineColour_ = defaults.outlineColour;

    textLabel = AutoSizedLabel("textLabel", this, {30, 6}, tr("Text:"));
    templateEdit = PlaceNamed<QPlainTextEdit>("templateEdit", this, {30, 24, 300, 64});
    // Only a hint, worded as one: a grey sample text in an empty field was taken for a
    // text that would be drawn.
    templateEdit->setPlaceholderText(tr("Text eingeben, z. B. © {Jahr} {Fotograf}"));
    templateEdit->setToolTip(tr("Der Text des Bildsiegels; Felder in geschweiften Klammern werden aus den "
                                "Daten jedes Fotos gefüllt. {{ und }} ergeben Klammern."));
    insertFieldButton = PlaceNamed<QToolButton>("insertFieldButton", this, {30, 94, 130, 22});
    insertFieldButton->setText(tr("Feld einfügen"));
    insertFieldButton->setPopupMode(QToolButton::InstantPopup);
    auto* fieldMenu = new QMenu(insertFieldButton);
    fieldMenu->setObjectName(QStringLiteral("fieldMenu"));
    // The fields keep their German names in every language (templates and presets are
    // shared); an English window says what each one means beside it.
    static constexpr const char* kFieldMeanings[] = {
        QT_TR_NOOP("Jahr"),  QT_TR_NOOP("Datum"),    QT_TR_NOOP("Uhrzeit"), QT_TR_NOOP("Fotograf"),
        QT_TR_NOOP("Copyright"), QT_TR_NOOP("Kamera"), QT_TR_NOOP("Objektiv"), QT_TR_NOOP("Titel"),
        QT_TR_NOOP("Dateiname")};
    // One menu entry per name from TemplateFieldNames, written as {name}. The entry gains " – "
    // and the translated meaning only when the name is one of kFieldMeanings and its translation
    // differs from it, so a German window shows the bare {Jahr}.
    for (const QString& field : textmark::TemplateFieldNames()) {
        QString entry = QStringLiteral("{%1}").arg(field);
        for (const char* meaning : kFieldMeanings)
            if (field == QLatin1String(meaning) && tr(meaning) != field) entry += QStringLiteral(" – ") + tr(meaning);
        // The action inserts only the bare {name}, never the meaning, at the cursor and gives
        // focus back to the field so typing can go on. The inserted text reaches templateEdited
        // like typing does, so it also emits changed.
        fieldMenu->addAction(entry, this, [this, field] {
            templateEdit->insertPlainText(QStringLiteral("{%1}").arg(field));
            templateEdit->setFocus();
        });
    }
    insertFieldButton->setMenu(fieldMenu);
    // Sits right of the insert button, under the template field; templateEdited and setTextMark
    // fill it, and it stays empty while the template parses.
    templateErrorLabel = PlaceNamed<QLabel>("templateErrorLabel", this, {168, 90, 620, 30});
    templateErrorLabel->setWordWrap(true);
    templateErrorLabel->setStyleSheet(QStringLiteral("color: #b00020;"));

    fontLabel = AutoSizedLabel("fontLabel", this, {350, 6}, tr("Schrift:"));
    fontFamilyBox = PlaceNamed<QFontComboBox>("fontFamilyBox", this, {350, 24, 200, 22});
    fontFamilyBox->setToolTip(tr("Schriftart"));
    fontStyleBox = PlaceNamed<QComboBox>("fontStyleBox", this, {556, 24, 110, 22});
    fontStyleBox->setToolTip(tr("Schriftschnitt"));
    fontSizeLabel = AutoSizedLabel("fontSizeLabel", this, {676, 6}, tr("Schriftgröße:"));
    fontSizeBox = PlaceNamed<QSpinBox>("fontSizeBox", this, {676, 24, 90, 22});
    // The range comes from the FontSize setting in the schema, so the box accepts exactly the
    // sizes that setting allows.
    const settings::Setting& fontSize = settings::SettingFor(settings::SettingId::FontSize);
    fontSizeBox->setRange(fontSize.min, fontSize.max);
    fontSizeBox->setSuffix(QStringLiteral(" px"));
    fontSizeBox->setToolTip(tr("Größe des Textes, wenn er nicht an das Bild angepasst wird"));

    colourLabel = AutoSizedLabel("colourLabel", this, {350, 50}, tr("Farbe:"));
    colourButton = PlaceNamed<QPushButton>("colourButton", this, {350, 66, 60, 22});
    colourButton->setToolTip(tr("Farbe des Textes, mit Deckkraft"));
    outlineLabel = AutoSizedLabel("outlineLabel", this, {420, 50}, tr("Umriss:"));
    outlineWidthBox = PlaceNamed<QDoubleSpinBox>("outlineWidthBox", this, {420, 66, 80, 22});
    // Only the upper bound comes from the Outline setting; 0 is kept as the lowest value, meaning
    // no outline.
    outlineWidthBox->setRange(0.0, settings::SettingFor(settings::SettingId::Outline).max);
    outlineWidthBox->setDecimals(1);
    outlineWidthBox->setSingleStep(0.5);
    outlineWidthBox->setSuffix(QStringLiteral(" %"));
    outlineWidthBox->setToolTip(tr("Breite des Umrisses in Prozent der Schriftgröße; 0 ohne Umriss"));
    outlineColourButton = PlaceNamed<QPushButton>("outlineColourButton", this, {506, 66, 60, 22});
    outlineColourButton->setToolTip(tr("Farbe des Umrisses"));
    alignmentLabel = AutoSizedLabel("alignmentLabel", this, {576, 50}, tr("Ausrichtung:"));
    alignmentBox = PlaceNamed<QComboBox>("alignmentBox", this, {576, 66, 110, 22});
    // textMark casts the current index to textmark::TextAlignment, and setTextMark casts back, so
    // these items must stay in that enum's order.
    alignmentBox->addItems({tr("links"), tr("zentriert"), tr("rechts")});
    alignmentBox->setToolTip(tr("Ausrichtung der Zeilen zueinander"));

    // A new user's text draws on every photograph: the year falls back to the file's time.
    // A text the user kept, even an empty one, replaces it (see WatermarkPage).
    textmark::TextMark first;
    first.templateText = QStringLiteral("© {Jahr} {Fotograf}");
    // Going through setTextMark fills every control, the style list, the swatches and the error
    // label the same way a restored mark does.
    setTextMark(first);

    Describe(templateEdit, tr("Text des Bildsiegels"), templateEdit->toolTip());
    Describe(insertFieldButton, {}, tr("Ein Feld aus den Metadaten des Fotos in den Text einfügen"));
    Describe(fontSizeBox, tr("Schriftgröße"), fontSizeBox->toolTip());
    Describe(colourButton, tr("Textfarbe"), colourButton->toolTip());
    Describe(outlineWidthBox, tr("Umrissbreite"), outlineWidthBox->toolTip());
    Describe(outlineColourButton, tr("Umrissfarbe"), outlineColourButton->toolTip());
    // templateEdited refreshes the error label on every change, including those setTextMark makes,
    // and emits changed only outside updating_.
    connect(templateEdit, &QPlainTextEdit::textChanged, this, &TextMarkPanel::templateEdited);
    // A new family has its own style names, so the style list is refilled, keeping the current
    // style when the new family has one of that name. fillStyles blocks the style box, so only
    // this lambda emits changed.
    connect(fontFamilyBox, &QFontComboBox::currentFontChanged, this, [this] {
        fillStyles(fontStyleBox->currentText());
        if (!updating_) emit changed();
    });
    // This handler and the three below share one rule: emit changed only when the value was not
    // written by setTextMark.
    connect(fontStyleBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_) emit changed();
    });
    connect(fontSizeBox, &QSpinBox::valueChanged, this, [this] {
        if (!updating_) emit changed();
    });
    connect(outlineWidthBox, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!updating_) emit changed();
    });
    connect(alignmentBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_) emit changed();
    });
    // pickColour receives the member by reference, so the chosen colour lands in the field that
    // belongs to the clicked button.
    connect(colourButton, &QPushButton::clicked, this, [this] { pickColour(colourButton, colour_); });
    connect(outlineColourButton, &QPushButton::clicked, this, [this] { pickColour(outlineColourButton, outlineColour_); });

    ChainTabOrder({templateEdit, insertFieldButton, fontFamilyBox, fontStyleBox, fontSizeBox, colourButton,
                   outlineWidthBox, outlineColourButton, alignmentBox});
}

// Builds a fresh mark from the controls' current values each time. The colours come from the
// members, not from the buttons, and the alignment is the combo index cast to the enum.
textmark::TextMark TextMarkPanel::textMark() const {
    textmark::TextMark mark;
    mark.templateText = templateEdit->toPlainText();
    mark.style.family = fontFamilyBox->currentFont().family();
    mark.style.styleName = fontStyleBox->currentText();
    mark.style.fontPixelSize = fontSizeBox->value();
    mark.style.colour = colour_;
    mark.style.outlinePercent = outlineWidthBox->value();
    mark.style.outlineColour = outlineColour_;
    mark.style.alignment = textmark::TextAlignment(alignmentBox->currentIndex());
    return mark;
}

// updating_ stays raised for the whole fill, so the value and text signals that the setters cause
// emit no changed.
void TextMarkPanel::setTextMark(const textmark::TextMark& mark) {
    updating_ = true;
    templateEdit->setPlainText(mark.templateText);
    // setCurrentFont fires currentFontChanged, whose handler refills the styles with the old style
    // name. The next line then selects the mark's own style.
    fontFamilyBox->setCurrentFont(QFont(mark.style.family));
    fillStyles(mark.style.styleName);
    fontSizeBox->setValue(mark.style.fontPixelSize);
    colour_ = mark.style.colour;
    outlineWidthBox->setValue(mark.style.outlinePercent);
    outlineColour_ = mark.style.outlineColour;
    alignmentBox->setCurrentIndex(int(mark.style.alignment));
    showColours();
    updating_ = false;
    // Set directly once the fill is done, so the label shows the new template's error even if
    // setPlainText raised no textChanged.
    templateErrorLabel->setText(templateError());
}

// Parses the whole current text on each call; nothing is cached, so the result always matches the
// field.
QString TextMarkPanel::templateError() const { return textmark::ParseTemplate(templateEdit->toPlainText()).error; }

// Signals are blocked while the list is cleared and refilled; otherwise each step would fire
// currentIndexChanged and emit changed. Matching ignores case (MatchFixedString). When preferred
// is not among the family's styles, the first style is chosen: asking for "Bold" in a family that
// lists only "Regular" leaves "Regular".
void TextMarkPanel::fillStyles(const QString& preferred) {
    const QSignalBlocker blocker(fontStyleBox);
    fontStyleBox->clear();
    fontStyleBox->addItems(QFontDatabase::styles(fontFamilyBox->currentFont().family()));
    const int found = fontStyleBox->findText(preferred, Qt::MatchFixedString);
    fontStyleBox->setCurrentIndex(found >= 0 ? found : 0);
}

// Uses the dialog set through setColourDialog when there is one, else AskForColour. Binding the
// temporary to a const reference keeps it alive until the function returns. A dismissed dialog
// returns no value and leaves the colour, the icon and changed untouched.
void TextMarkPanel::pickColour(QPushButton* button, QColor& colour) {
    const ColourDialog& ask = colourDialog_ ? colourDialog_ : ColourDialog(AskForColour);
    const std::optional<QColor> chosen = ask(window(), colour);
    if (!chosen) return;
    colour = *chosen;
    button->setIcon(ColourSwatch(colour));
    // Emitted without the updating_ check, since this is reached only from a button click.
    emit changed();
}

// Repaints both swatches from the members. setTextMark needs this call because it changes the
// colours without going through pickColour.
void TextMarkPanel::showColours() {
    for (QPushButton* button : {colourButton, outlineColourButton}) button->setIconSize({36, 14});
    colourButton->setIcon(ColourSwatch(colour_));
    outlineColourButton->setIcon(ColourSwatch(outlineColour_));
}

// The label is refreshed even while updating_ is raised; only the signal is held back.
void TextMarkPanel::templateEdited() {
    templateErrorLabel->setText(templateError());
    if (!updating_) emit changed();
}

}  // namespace bildsiegel
