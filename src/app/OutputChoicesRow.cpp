/*
 * Builds the output row of the watermark page and converts between its controls and an
 * OutputChoices value. The constructor places the controls on two lines, each control widened to
 * its content and the next one placed after it, and it connects every edit to a single changed()
 * signal. choices() reads the controls into a value, and setChoices() writes one back without
 * emitting changed(). The rights are the one setting with no control of their own: they are kept
 * in rights_, edited through a dialog and summarised on the button.
 */
#include "app/OutputChoicesRow.h"

#include "app/PlacedWidgets.h"
#include "app/RightsDialog.h"
#include "settings/SettingSchema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace bildsiegel {

OutputChoicesRow::OutputChoicesRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("outputChoicesRow"));
    // The caption above the controls, like the page's other captions, so the row fits the
    // page's design width.
    outputLabel = AutoSizedLabel("outputLabel", this, {0, 0}, tr("Ausgabe:"));
    // Two lines: what the file becomes (size, format, quality), then how it is named and
    // what it keeps.
    constexpr int y = 19;
    // The second line starts 28 pixels below the first, at 47.
    constexpr int y2 = y + 28;
    longestSideBox = PlaceNamed<QSpinBox>("longestSideBox", this, {0, y, 150, 23});
    const settings::Setting& maxSize = settings::SettingFor(settings::SettingId::MaxSize);
    // The range comes from the MaxSize setting's bounds, so the box cannot hold a value the
    // setting would reject.
    longestSideBox->setRange(maxSize.min, maxSize.max);
    longestSideBox->setSingleStep(100);
    longestSideBox->setSpecialValueText(tr("Originalgröße"));
    longestSideBox->setPrefix(tr("Längste Seite: "));
    longestSideBox->setSuffix(QStringLiteral(" px"));
    longestSideBox->setToolTip(tr("Größere Fotos werden verkleinert, bevor das Bildsiegel aufgelegt wird; "
                                  "kleinere bleiben, wie sie sind."));
    // Each control is at least as wide as its longest entry needs in the interface's
    // language, and the next one starts after it.
    const auto widenToContent = [](QWidget* control) {
        // A control is never made narrower than it was placed. The next x is its right edge plus
        // 8: a 150-wide box at 0 has right() 149, so the next control starts at 157.
        control->resize(std::max(control->width(), control->sizeHint().width()), control->height());
        return control->geometry().right() + 8;
    };
    const int afterLongestSide = widenToContent(longestSideBox);
    formatList = PlaceNamed<QComboBox>("formatList", this, {afterLongestSide, y, 105, 23});
    formatList->addItems({tr("wie Original"), QStringLiteral("JPEG"), QStringLiteral("PNG"),
                          QStringLiteral("WebP"), QStringLiteral("TIFF")});
    formatList->setToolTip(tr("Dateiformat der geschriebenen Fotos"));
    const int afterFormat = widenToContent(formatList);
    qualityBox = PlaceNamed<QSpinBox>("qualityBox", this, {afterFormat, y, 200, 23});
    // The minimum is 0 rather than the setting's own minimum, so that the special "wie das
    // Original" text can be shown.
    qualityBox->setRange(0, settings::SettingFor(settings::SettingId::Quality).max);  // 0 stands for the source's own quality
    qualityBox->setSpecialValueText(tr("Qualität: wie das Original"));
    qualityBox->setPrefix(tr("Qualität: "));
    qualityBox->setToolTip(tr("JPEG-Qualität der geschriebenen Fotos, 1 bis 100. „Wie das Original“ schreibt ein "
                              "JPEG-Foto mit seiner eigenen Qualität, andere Fotos mit 92."));
    const int afterQuality = widenToContent(qualityBox);
    rightsButton = PlaceNamed<QPushButton>("rightsButton", this, {afterQuality, y, 90, 23}, tr("&Rechte …"));
    widenToContent(rightsButton);
    // The check box sits 3 pixels lower than the line edit, and then shrinks to its text's width,
    // so the edit can follow right after it.
    suffixCheckBox = PlaceNamed<QCheckBox>("suffixCheckBox", this, {0, y2 + 3, 100, 17}, tr("Zusatz:"));
    suffixCheckBox->resize(suffixCheckBox->sizeHint().width(), 17);
    suffixCheckBox->setToolTip(tr("Dem Dateinamen einen Zusatz anhängen: IMG_0001_bildsiegel.jpg"));
    suffixEdit = PlaceNamed<QLineEdit>("suffixEdit", this, {suffixCheckBox->geometry().right() + 4, y2, 80, 23},
                                       QString::fromLatin1(kDefaultNameSuffix));
    suffixEdit->setEnabled(false);
    const int afterSuffix = suffixEdit->geometry().right() + 8;
    conflictList = PlaceNamed<QComboBox>("conflictList", this, {afterSuffix, y2, 145, 23});
    // The item order is the order of imaging::NameConflict. choices() and setChoices() convert by
    // index, so the two must match.
    conflictList->addItems({tr("überspringen"), tr("neuen Namen wählen")});
    conflictList->setToolTip(tr("Wenn der Dateiname im Zielordner schon vergeben ist. "
                                "Vorhandene Dateien werden nie überschrieben."));
    const int afterConflict = widenToContent(conflictList);
    metadataList = PlaceNamed<QComboBox>("metadataList", this, {afterConflict, y2, 170, 23});
    // These items must follow the order of imaging::MetadataChoice for the same reason.
    metadataList->addItems({tr("alles behalten"), tr("ohne GPS-Position"),
                            tr("nur Urheber und Copyright")});
    metadataList->setToolTip(tr("Metadaten des Fotos"));
    widenToContent(metadataList);
    // The row is as wide as the further of its two line ends, plus one, because right() is
    // inclusive. It is 70 pixels high, the second line's top plus one control height.
    resize(std::max(metadataList->geometry().right(), rightsButton->geometry().right()) + 1, y2 + 23);
    Describe(longestSideBox, tr("Längste Seite"), longestSideBox->toolTip());
    Describe(qualityBox, tr("Qualität"), qualityBox->toolTip());
    Describe(suffixEdit, tr("Zusatz zum Dateinamen"), suffixCheckBox->toolTip());

    connect(longestSideBox, &QSpinBox::valueChanged, this, &OutputChoicesRow::changed);
    connect(suffixCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        suffixEdit->setEnabled(on);
        emit changed();
    });
    connect(suffixEdit, &QLineEdit::textChanged, this, &OutputChoicesRow::changed);
    for (QComboBox* list : {conflictList, metadataList, formatList})
        connect(list, &QComboBox::currentIndexChanged, this, &OutputChoicesRow::changed);
    connect(qualityBox, &QSpinBox::valueChanged, this, &OutputChoicesRow::changed);
    // The quality is for JPEG files: written from a JPEG in its own format, or as JPEG.
    connect(formatList, &QComboBox::currentIndexChanged, this, &OutputChoicesRow::enableQuality);
    // This call sets the box's state for the initial format, since the connection only reacts to
    // later changes.
    enableQuality();
    connect(rightsButton, &QPushButton::clicked, this, &OutputChoicesRow::editRights);
    showRights();
}

void OutputChoicesRow::editRights() {
    RightsDialog dialog(rights_, this);
    // Cancelling the dialog, or accepting it unchanged, returns early, so changed() is emitted
    // only when the rights actually differ.
    if (dialog.exec() != QDialog::Accepted || dialog.rights() == rights_)
        return;
    rights_ = dialog.rights();
    showRights();
    emit changed();
}

// The button says whether rights are set, so they are not forgotten in a run.
void OutputChoicesRow::showRights() {
    rightsButton->setText(rights_.any() ? tr("&Rechte ✓") : tr("&Rechte …"));
    rightsButton->setToolTip(RightsSummary(rights_));
    Describe(rightsButton, tr("Rechte"), rightsButton->toolTip());
}

void OutputChoicesRow::enableQuality() {
    const auto format = OutputFormat(formatList->currentIndex());
    // Only "wie Original" and JPEG can produce JPEG files. For every other format the quality box
    // is disabled, but its value is still read by choices().
    qualityBox->setEnabled(format == OutputFormat::Same || format == OutputFormat::Jpeg);
}

OutputChoices OutputChoicesRow::choices() const {
    OutputChoices c;
    c.maxLongestSide = longestSideBox->value();
    // An unchecked box leaves nameSuffix at its default, whatever text the edit still holds.
    if (suffixCheckBox->isChecked())
        c.nameSuffix = suffixEdit->text();
    c.onConflict = imaging::NameConflict(conflictList->currentIndex());
    c.metadata = imaging::MetadataChoice(metadataList->currentIndex());
    c.format = OutputFormat(formatList->currentIndex());
    // 0 is "wie das Original": a JPEG source's own quality.
    if (qualityBox->value() != 0)
        c.jpegQuality = qualityBox->value();
    c.rights = rights_;
    return c;
}

void OutputChoicesRow::setChoices(const OutputChoices& c) {
    // Only this row's own signals are blocked. The child controls still emit, so enableQuality
    // still runs when the format changes, but every changed() that would follow is swallowed.
    const QSignalBlocker blocker(this);
    longestSideBox->setValue(c.maxLongestSide);
    // An empty suffix means no suffix, so the check box mirrors it.
    suffixCheckBox->setChecked(!c.nameSuffix.isEmpty());
    // An empty suffix keeps the edit's text, ready for the next tick of the box.
    if (!c.nameSuffix.isEmpty())
        suffixEdit->setText(c.nameSuffix);
    suffixEdit->setEnabled(!c.nameSuffix.isEmpty());
    conflictList->setCurrentIndex(int(c.onConflict));
    metadataList->setCurrentIndex(int(c.metadata));
    formatList->setCurrentIndex(int(c.format));
    // An unset quality shows as 0, the special value, and choices() maps 0 back to unset, so the
    // two directions round-trip.
    qualityBox->setValue(c.jpegQuality.value_or(0));
    enableQuality();
    rights_ = c.rights;
    showRights();
}

}  // namespace bildsiegel
