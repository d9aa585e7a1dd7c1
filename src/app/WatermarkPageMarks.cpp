// The watermark page's mark list: which marks a run lays on, the chosen one shown in the
// settings below the list, and presets as the whole list.
#include "app/WatermarkPage.h"

#include "app/ColourChoice.h"
#include "app/MarkListPanel.h"
#include "app/OutputChoicesRow.h"
#include "app/TextMarkPanel.h"
#include "imaging/ImageFormats.h"
#include "preview/WatermarkSource.h"
#include "svgmark/SvgMark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace bildsiegel {

namespace {

std::optional<QString> AskForOwnWatermark(QWidget* parent, const QString& startFolder) {
    const QString path =
        QFileDialog::getOpenFileName(parent, QString(), startFolder, svgmark::OpenMarkDialogFilter());
    // getOpenFileName gives an empty string when the dialog is dismissed; that becomes nullopt so
    // callers can simply return.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// chooseDarkFile() falls back to this for marks that are not SVG files; it offers the image
// formats from imaging::OpenImageDialogFilter().
std::optional<QString> AskForDarkVariant(QWidget* parent, const QString& startFolder) {
    const QString path = QFileDialog::getOpenFileName(parent, WatermarkPage::tr("Dunkle Fassung wählen"), startFolder,
                                                      imaging::OpenImageDialogFilter());
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// An SVG mark takes only an SVG as its dark variant: a picture would not sit in its box.
std::optional<QString> AskForDarkSvg(QWidget* parent, const QString& startFolder) {
    const QString path = QFileDialog::getOpenFileName(parent, WatermarkPage::tr("Dunkle Fassung wählen"), startFolder,
                                                      WatermarkPage::tr("SVG-Grafiken (*.svg);;Alle Dateien (*)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// Whether two marks lay the same picture, or both a text (its wording does not matter). A
// hand-written preset may hold an example number beside a file, which means nothing.
bool SameSource(const PresetWatermark& a, const PresetWatermark& b) {
    // Marks of different kinds never match; for File, cleanPath makes "a/./b.png" and "a/b.png"
    // count as the same picture.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case PresetWatermark::Kind::Example: return a.example == b.example;
    case PresetWatermark::Kind::File: return QDir::cleanPath(a.file) == QDir::cleanPath(b.file);
    case PresetWatermark::Kind::Text: return true;
    }
    // Reached only for a kind value outside the three cases.
    return false;
}

// A picture or an SVG mark has a dark variant of its own to choose; a text swaps its
// colour and outline.
bool TakesDarkFile(const PresetWatermark& watermark) {
    // Both example and own-file marks count as pictures here.
    return watermark.kind != PresetWatermark::Kind::Text;
}

// By its name alone: the window asks this on every change and reads no file for it.
bool IsSvgMark(const PresetWatermark& watermark) {
    // The suffix compares case-insensitively, so "Logo.SVG" counts; example marks never count as
    // SVG.
    return watermark.kind == PresetWatermark::Kind::File &&
           QFileInfo(watermark.file).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> AskForSvg(QWidget* parent, const QString& startFolder) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), startFolder,
                                                      WatermarkPage::tr("SVG-Grafiken (*.svg);;Alle Dateien (*)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

WatermarkPage::OpenImageDialog WatermarkPage::imageDialog() const {
    return openImageDialog_ ? openImageDialog_ : OpenImageDialog(AskForOwnWatermark);
}

Preset WatermarkPage::currentPreset() const {
    Preset preset;
    preset.marks = currentMarks().marks();
    preset.output = outputChoices();
    return preset;
}

MarkList WatermarkPage::currentMarks() const {
    // Works on a copy, so marks_ keeps its stale chosen mark and this stays const.
    MarkList marks = marks_;
    marks.chosenMark() = shownMark();
    return marks;
}

// Builds the watermark by precedence, each step overriding the one before: first the effective
// file as a File mark, then an Example whose cleaned path equals that file, then a Text whenever
// textMark() has one. For example, if the file is ExampleWatermarkPath(programDir(), 2), the
// result is Example 2 with no file.
PresetMark WatermarkPage::shownMark() const {
    PresetMark mark;
    const QString file = effectiveWatermarkFile();
    // The number 1 is only a filler for a File mark; the path is made absolute.
    mark.watermark = {PresetWatermark::Kind::File, 1, QFileInfo(file).absoluteFilePath()};
    for (int n = 1; n <= kExampleCount; ++n)
        if (QDir::cleanPath(file) == QDir::cleanPath(ExampleWatermarkPath(programDir(), n)))
            mark.watermark = {PresetWatermark::Kind::Example, n, {}};
    if (const std::optional<textmark::TextMark> text = textMark())
        mark.watermark = {PresetWatermark::Kind::Text, 1, {}, *text};
    // The settings always come from the controls, whichever kind of source won.
    mark.settings = settingsSnapshot();
    // The dark file stays with the picture it was chosen for.
    if (SameSource(darkFileFor_, mark.watermark)) mark.watermark.darkFile = darkFile_;
    return mark;
}

std::vector<MarkChoice> WatermarkPage::markChoices() const {
    // MarkChoicesOf builds every entry from the preset; the chosen entry is then overwritten
    // below.
    std::vector<MarkChoice> marks = MarkChoicesOf(currentPreset(), programDir());
    // The chosen as the controls have it (an own file that is not an absolute path stays as chosen).
    marks[size_t(marks_.chosen())].file = textMark() ? QString() : effectiveWatermarkFile();
    return marks;
}

void WatermarkPage::applyPreset(const Preset& preset) {
    // Replaces the whole list; showMark() then fills the controls from the preset's chosen mark.
    marks_ = MarkList(preset.marks);
    showMark(marks_.chosenMark());
    {
        const QSignalBlocker blockSlider(visibilitySlider);
        outputRow->setChoices(preset.output);
    }
    markListPanel->showList(marks_);
    // With no photographs there is nothing to preview, so no rendering is asked for.
    if (stepper_.count() > 0) startPreview(false);
}

void WatermarkPage::showMark(const PresetMark& mark) {
    // Each of these controls is blocked until the end of the method, so setting it here does not
    // fire its change handler once per value.
    const QSignalBlocker blockList(watermarkList);
    const QSignalBlocker blockSlider(visibilitySlider);
    const QSignalBlocker blockAngle(angleSpinBox);
    const QSignalBlocker blockMargin(marginSpinBox);
    const QSignalBlocker blockSize(sizeSpinBox);
    const QSignalBlocker blockPadding(platePaddingSpinBox);
    if (mark.watermark.kind == PresetWatermark::Kind::Example) {
        // Example n sits at list entry kFirstExampleEntry + n - 1; for example, example 1 is at
        // kFirstExampleEntry.
        watermarkList->setCurrentIndex(kFirstExampleEntry + mark.watermark.example - 1);
        watermarkFile_ = ExampleWatermarkPath(programDir(), mark.watermark.example);
    } else if (mark.watermark.kind == PresetWatermark::Kind::File) {
        useOwnWatermark(mark.watermark.file);
    } else {
        watermarkList->setCurrentIndex(kTextEntry);
        textMarkPanel->setTextMark(mark.watermark.text);
    }
    // The text panel shows only for a text mark and is not given focus.
    showTextMarkPanel(mark.watermark.kind == PresetWatermark::Kind::Text, false);
    updateListToolTip();
    positionButtons[size_t(mark.settings.anchor)]->setChecked(true);
    visibilitySlider->setValue(mark.settings.visibility);
    shadowCheckBox->setChecked(mark.settings.shadow);
    fitCheckBox->setChecked(mark.settings.fitToPhoto);
    // Per mille to the spin box's scale: 25 gives 2.5.
    marginSpinBox->setValue(mark.settings.marginPerMille / 10.0);
    sizeSpinBox->setValue(mark.settings.sizePercent);
    // ShorterSide selects entry 1; any other reference selects entry 0.
    sizeReferenceList->setCurrentIndex(mark.settings.sizeReference == SizeReference::ShorterSide ? 1 : 0);
    tileCheckBox->setChecked(mark.settings.tile);
    // The angle is stored in tenths of a degree: 155 shows as 15.5.
    angleSpinBox->setValue(mark.settings.angleTenths / 10.0);
    // Any adaptation other than Off checks the box.
    adaptCheckBox->setChecked(mark.settings.adapt != MarkAdaptation::Off);
    plateCheckBox->setChecked(mark.settings.plate);
    // The colour is stored as an ARGB integer.
    plateColour_ = QColor::fromRgba(mark.settings.plateColour);
    plateColourButton->setIcon(ColourSwatch(plateColour_));
    platePaddingSpinBox->setValue(mark.settings.platePaddingPercent);
    darkFile_ = mark.watermark.darkFile;
    // Binds the dark file to this mark's source, so shownMark() returns it only while SameSource
    // still holds.
    darkFileFor_ = mark.watermark;
    showAdaptControls();
}

void WatermarkPage::showAdaptControls() {
    // Read through shownMark(), so a dark file bound to another source shows here as none.
    const PresetWatermark watermark = shownMark().watermark;
    const bool picture = TakesDarkFile(watermark);
    // A dark file can be chosen only for a picture or SVG mark while "Farbe anpassen" is checked.
    const bool choosable = picture && adaptCheckBox->isChecked();
    darkFileButton->setEnabled(choosable);
    darkFileLabel->setEnabled(choosable);
    // Going back to the derived variant only makes sense when a dark file is set.
    clearDarkFileButton->setEnabled(choosable && !watermark.darkFile.isEmpty());
    const QString why = !picture ? tr("Ein Text tauscht für die dunkle Fassung Farbe und Umriss")
                                 : tr("Eine dunkle Fassung wird nur mit „Farbe anpassen“ gelegt");
    // SVG marks get a tooltip of their own; other pictures reuse the button's accessible
    // description.
    const QString what = IsSvgMark(watermark)
                             ? tr("Eine eigene SVG-Grafik als dunkle Fassung, an Platz und Größe der hellen; ohne "
                                  "eine wird sie aus jeder Zeichnung abgeleitet: Helligkeit umgekehrt, Farbton und "
                                  "Deckkraft bleiben")
                             : darkFileButton->accessibleDescription();
    darkFileButton->setToolTip(choosable ? what : why);
    if (watermark.darkFile.isEmpty()) {
        darkFileLabel->setText(tr("abgeleitet"));
        darkFileLabel->setToolTip(tr("Die dunkle Fassung wird aus dem Bildsiegel abgeleitet"));
    } else {
        const QString name = QFileInfo(watermark.darkFile).fileName();
        // The name is shortened in the middle to fit the label's current width.
        darkFileLabel->setText(darkFileLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, darkFileLabel->width()));
        darkFileLabel->setToolTip(QDir::toNativeSeparators(watermark.darkFile));
    }
}

void WatermarkPage::chooseDarkFile() {
    const PresetWatermark shown = shownMark().watermark;
    const OpenImageDialog& ask = openDarkDialog_       ? openDarkDialog_
                                 : IsSvgMark(shown) ? OpenImageDialog(AskForDarkSvg)
                                                    : OpenImageDialog(AskForDarkVariant);
    // Beside the dark variant already chosen, else beside the picture.
    QString folder = ownWatermarkFolder();
    // Starts beside the dark file already chosen, else beside an own file; an example mark keeps
    // the own-watermark folder.
    if (!shown.darkFile.isEmpty())
        folder = QFileInfo(shown.darkFile).absolutePath();
    else if (shown.kind == PresetWatermark::Kind::File)
        folder = QFileInfo(shown.file).absolutePath();
    const std::optional<QString> path = ask(window(), folder);
    if (!path) return;
    // Stored as an absolute path and bound to the source shown now.
    darkFile_ = QFileInfo(*path).absoluteFilePath();
    darkFileFor_ = shown;
    startPreview(false);
}

void WatermarkPage::choosePlateColour() {
    const ColourDialog& ask = colourDialog_ ? colourDialog_ : ColourDialog(AskForColour);
    const std::optional<QColor> chosen = ask(window(), plateColour_);
    if (!chosen) return;
    plateColour_ = *chosen;
    plateColourButton->setIcon(ColourSwatch(plateColour_));
    startPreview(false);
}

void WatermarkPage::connectMarkList() {
    MarkListPanel* panel = markListPanel;
    connect(panel, &MarkListPanel::chosen, this, [this](int index) {
        // Choosing the entry that is already chosen is ignored, so no edit or preview follows.
        if (index != marks_.chosen()) editMarks([index](MarkList& list) { return list.choose(index); });
    });
    connect(panel, &MarkListPanel::addImageRequested, this, [this] {
        addFileMark(imageDialog());
    });
    connect(panel, &MarkListPanel::addSvgRequested, this,
            [this] { addFileMark(openSvgDialog_ ? openSvgDialog_ : OpenImageDialog(AskForSvg)); });
    // A new text starts from the text last written, which the text panel keeps.
    connect(panel, &MarkListPanel::addTextRequested, this, [this] {
        PresetMark mark;
        mark.watermark = {PresetWatermark::Kind::Text, 1, {}, textMarkPanel->textMark()};
        // mark is captured by reference; this is sound because editMarks() runs the step before
        // returning.
        editMarks([&mark](MarkList& list) { return list.add(mark); });
        textMarkPanel->templateEdit->setFocus();
    });
    connect(panel, &MarkListPanel::duplicateRequested, this,
            [this] { editMarks([](MarkList& list) { return list.duplicateChosen(); }); });
    connect(panel, &MarkListPanel::removeRequested, this,
            [this] { editMarks([](MarkList& list) { return list.removeChosen(); }); });
    connect(panel, &MarkListPanel::moveUpRequested, this,
            [this] { editMarks([](MarkList& list) { return list.moveChosenUp(); }); });
    connect(panel, &MarkListPanel::moveDownRequested, this,
            [this] { editMarks([](MarkList& list) { return list.moveChosenDown(); }); });
}

void WatermarkPage::addFileMark(const OpenImageDialog& ask) {
    // When the list takes no more marks, no dialog opens.
    if (!marks_.canAdd()) return;
    const std::optional<QString> path = ask(window(), ownWatermarkFolder());
    if (!path) return;
    // The next dialog for an own file opens in this file's folder.
    ownWatermarkFolder_ = QFileInfo(*path).absolutePath();
    PresetMark mark;
    mark.watermark = {PresetWatermark::Kind::File, 1, QFileInfo(*path).absoluteFilePath()};
    editMarks([&mark](MarkList& list) { return list.add(mark); });
}

void WatermarkPage::editMarks(const std::function<bool(MarkList&)>& step) {
    // Writes the controls' state into the list first; without this the step would act on the stale
    // chosen mark and lose the edits.
    marks_.chosenMark() = shownMark();
    // The controls show the newly chosen mark only when the step reports that it changed the list.
    if (step(marks_)) showMark(marks_.chosenMark());
    // A preview is asked for even when the step changed nothing.
    startPreview(false);
}

}  // namespace bildsiegel
