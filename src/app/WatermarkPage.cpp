/*
 * Builds the watermark page: a settings panel of fixed-position controls docked at the bottom, the
 * text-mark panel and mark list docked above it, and the view panel filling the rest. Nearly every
 * control change calls startPreview, which refreshes the preset bar, the mark list and the
 * adaptation row, writes the remembered state through rememberChanges, and hands the renderer one
 * request. State is remembered in two places: QSettings keys (the own watermark file, whether it
 * is in use, its folder, the text mark) and a last-session preset file. Each is written as a merge
 * of only what this window changed. rememberChanges writes only once remembering_ is set, which
 * restoreRemembered does as its last step.
 */
#include "app/WatermarkPage.h"

#include "app/DockLayout.h"
#include "app/FormLayout.h"
#include "app/MarkListPanel.h"
#include "app/OutputChoicesRow.h"
#include "app/PresetBar.h"
#include "app/PlacedWidgets.h"
#include "app/RememberedSettings.h"
#include "app/ViewMessage.h"
#include "app/TextMarkPanel.h"
#include "preview/PreviewRenderer.h"
#include "preview/ProcessButtonCaption.h"
#include "preview/WatermarkSource.h"
#include "preview/ZoomImageView.h"
#include "settings/SettingSchema.h"
#include "settings/SettingText.h"
#include "textmark/TextMarkSettings.h"
#include "textmark/TextTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <memory>

namespace bildsiegel {

namespace {

// The placement row sits under the check boxes, the row of the light and dark variants
// under it, and the two output rows below with a gap that sets the groups apart.
constexpr int kPlacementTop = 160;
// The light/dark and plate row sits 28 px under the placement row; the output rows start 32 px
// under it (see outputRow below).
constexpr int kAdaptTop = kPlacementTop + 28;
constexpr int kSettingsPanelHeight = 298;

// Shorthands for the setting schema: the ranges and defaults of the controls here come from it, so
// the page and the stored settings agree.
const settings::Setting& Schema(settings::SettingId id) { return settings::SettingFor(id); }
settings::Value Default(settings::SettingId id) { return settings::DefaultValue(Schema(id)); }

}  // namespace

WatermarkPage::WatermarkPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("watermarkPage"));
    resize(816, 498);
    auto* layout = new DockLayout(this);

    // A fixed-size panel, 808 wide and kSettingsPanelHeight tall, docked at the bottom below.
    settingsPanel = DesignPanel("settingsPanel", this, {808, kSettingsPanelHeight});
    watermarkLabel = AutoSizedLabel("watermarkLabel", settingsPanel, {30, 23}, tr("&Bildsiegel wählen:"));
    watermarkList = PlaceNamed<QComboBox>("watermarkList", settingsPanel, {30, 42, 232, 21});
    watermarkList->addItems(WatermarkSourceEntries());
    watermarkList->setToolTip(tr("Bildsiegel wählen"));
    watermarkList->setMaxVisibleItems(12);
    {
        // Showing the first example must not load a watermark at start-up.
        const QSignalBlocker blocker(watermarkList);
        watermarkList->setCurrentIndex(kFirstExampleEntry);
    }
    positionLabel = AutoSizedLabel("positionLabel", settingsPanel, {30, 77}, tr("Position:"));
    static constexpr const char* kPositionWords[9] = {
        QT_TR_NOOP("oben links"),  QT_TR_NOOP("oben"),  QT_TR_NOOP("oben rechts"),
        QT_TR_NOOP("links"),       QT_TR_NOOP("Mitte"), QT_TR_NOOP("rechts"),
        QT_TR_NOOP("unten links"), QT_TR_NOOP("unten"), QT_TR_NOOP("unten rechts")};
    static constexpr const char* kPositionNames[9] = {
        "positionTopLeft",    "positionTop",    "positionTopRight",
        "positionLeft",       "positionCentre", "positionRight",
        "positionBottomLeft", "positionBottom", "positionBottomRight"};
    // The buttons form a 3×3 grid 20 px apart: index i goes to column i % 3 and row i / 3. For
    // example, i = 5 (positionRight) sits at x 30 + 40 = 70, y 96 + 20 = 116. The index is also
    // the WatermarkAnchor value that settingsSnapshot reads back.
    for (int i = 0; i < 9; ++i) {
        positionButtons[size_t(i)] = PlaceNamed<QRadioButton>(kPositionNames[i], settingsPanel,
                                                              {30 + 20 * (i % 3), 96 + 20 * (i / 3), 17, 17});
        positionButtons[size_t(i)]->setAccessibleName(tr(kPositionWords[i]));
        positionButtons[size_t(i)]->setToolTip(tr(kPositionWords[i]));
        connect(positionButtons[size_t(i)], &QRadioButton::clicked, this, [this] { startPreview(false); });
    }
    // The Position default's number indexes the grid directly, so it must lie between 0 and 8.
    positionButtons[size_t(Default(settings::SettingId::Position).number)]->setChecked(true);
    visibilityLabel = AutoSizedLabel("visibilityLabel", settingsPanel, {134, 77},
                                     tr("Sic&htbarkeit des Bildsiegels:"));
    visibilitySlider = PlaceNamed<QSlider>("visibilitySlider", settingsPanel, {126, 96, 217, 33}, Qt::Horizontal);
    visibilitySlider->setRange(Schema(settings::SettingId::Visibility).min, Schema(settings::SettingId::Visibility).max);
    visibilitySlider->setValue(Default(settings::SettingId::Visibility).number);
    visibilitySlider->setTickInterval(10);
    visibilitySlider->setTickPosition(QSlider::TicksBelow);
    shadowCheckBox = PlaceNamed<QCheckBox>("shadowCheckBox", settingsPanel, {134, 135, 97, 17},
                                           tr("&Schatten"));
    shadowCheckBox->setToolTip(tr("Bildsiegel einen Schatten hinzufügen"));
    fitCheckBox = PlaceNamed<QCheckBox>("fitCheckBox", settingsPanel, {237, 135, 140, 17},
                                        tr("&Größe an Bild anpassen"));
    fitCheckBox->setChecked(Default(settings::SettingId::Fit).on);
    // The stand-in for Tahoma is wider: a caption must not be cut off.
    for (QCheckBox* box : {shadowCheckBox, fitCheckBox})
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    fitCheckBox->setToolTip(tr("Das Bildsiegel an die Größe des Bildes anpassen."));
    // Under the check boxes: margin, size with its reference, and tiling; the output rows below.
    sizeSpinBox = PlaceNamed<QSpinBox>("sizeSpinBox", settingsPanel, {142, kPlacementTop, 108, 22});
    sizeSpinBox->setRange(Schema(settings::SettingId::Size).min, Schema(settings::SettingId::Size).max);
    sizeSpinBox->setValue(Default(settings::SettingId::Size).number);
    sizeSpinBox->setPrefix(tr("Größe: "));
    sizeSpinBox->setSuffix(QStringLiteral(" %"));
    sizeSpinBox->setToolTip(tr("Größe des Bildsiegels beim Anpassen an das Bild"));
    sizeReferenceList = PlaceNamed<QComboBox>("sizeReferenceList", settingsPanel, {254, kPlacementTop, 166, 22});
    sizeReferenceList->addItem(tr("vom Bild"));
    sizeReferenceList->addItem(tr("von der kürzeren Seite"));
    sizeReferenceList->setCurrentIndex(Default(settings::SettingId::SizeOf).number);
    sizeReferenceList->setToolTip(
        tr("Woran die Größe gemessen wird; die kürzere Seite gibt Hoch- und Querformat dieselbe Größe"));
    marginSpinBox = PlaceNamed<QDoubleSpinBox>("marginSpinBox", settingsPanel, {30, kPlacementTop, 108, 22});
    marginSpinBox->setDecimals(1);
    marginSpinBox->setSingleStep(0.1);
    // The Margin setting is held in tenths of a percent and shown in percent with one decimal. A
    // stored 25 shows as 2.5 %, and settingsSnapshot rounds it back to 25 marginPerMille.
    marginSpinBox->setRange(Schema(settings::SettingId::Margin).min / 10.0, Schema(settings::SettingId::Margin).max / 10.0);
    marginSpinBox->setValue(Default(settings::SettingId::Margin).number / 10.0);
    marginSpinBox->setPrefix(tr("Rand: "));
    marginSpinBox->setSuffix(QStringLiteral(" %"));
    marginSpinBox->setToolTip(
        tr("Abstand vom Bildrand in Prozent der kürzeren Seite; beim Kacheln der Abstand zwischen den Kacheln"));
    tileCheckBox = PlaceNamed<QCheckBox>("tileCheckBox", settingsPanel, {430, kPlacementTop + 2, 97, 17}, tr("Kacheln"));
    tileCheckBox->resize(std::max(tileCheckBox->width(), tileCheckBox->sizeHint().width()), tileCheckBox->height());
    tileCheckBox->setToolTip(tr("Das Bildsiegel über das ganze Bild wiederholen"));
    // Placed 8 px right of the tile check box's final width, which the line before may have
    // widened.
    angleSpinBox = PlaceNamed<QDoubleSpinBox>("angleSpinBox", settingsPanel,
                                              {tileCheckBox->geometry().right() + 8, kPlacementTop, 128, 22});
    angleSpinBox->setDecimals(1);
    angleSpinBox->setSingleStep(1.0);
    // Also held in tenths: a stored -155 shows as -15.5 °, and settingsSnapshot turns it back into
    // angleTenths.
    angleSpinBox->setRange(Schema(settings::SettingId::Angle).min / 10.0, Schema(settings::SettingId::Angle).max / 10.0);
    angleSpinBox->setValue(Default(settings::SettingId::Angle).number / 10.0);
    angleSpinBox->setPrefix(tr("Drehung: "));
    angleSpinBox->setSuffix(QStringLiteral(" °"));
    angleSpinBox->setToolTip(tr("Das Bildsiegel um seine Mitte drehen, positiv gegen den Uhrzeigersinn; "
                                "Größe und Rand gelten dem gedrehten Bildsiegel"));
    // The row under the placement: light or dark per photograph with a picture's own dark
    // variant, and the plate behind the mark.
    adaptCheckBox = PlaceNamed<QCheckBox>("adaptCheckBox", settingsPanel, {30, kAdaptTop + 2, 120, 17},
                                          tr("Farbe anpassen"));
    // The box only tells Off from anything else; settingsSnapshot maps checked to LightDark, so
    // any default other than Off reads back as LightDark.
    adaptCheckBox->setChecked(Default(settings::SettingId::Adapt).number != int(MarkAdaptation::Off));
    adaptCheckBox->setToolTip(tr("Auf jedem Foto die helle oder die dunkle Fassung des Bildsiegels legen, je "
                                 "nachdem, welche sich stärker vom Foto darunter abhebt"));
    // The x of 0 here and for the next controls is only a start; the layout block below moves each
    // one into place.
    darkFileButton = PlaceNamed<QPushButton>("darkFileButton", settingsPanel, {0, kAdaptTop, 110, 22},
                                             tr("Dunkle Fassung …"));
    darkFileButton->setAutoDefault(false);
    darkFileLabel = PlaceNamed<QLabel>("darkFileLabel", settingsPanel, {0, kAdaptTop + 3, 110, 17});
    clearDarkFileButton = PlaceNamed<QPushButton>("clearDarkFileButton", settingsPanel, {0, kAdaptTop, 24, 22},
                                                  QStringLiteral("✕"));
    clearDarkFileButton->setAutoDefault(false);
    clearDarkFileButton->setToolTip(tr("Die dunkle Fassung wieder aus dem Bildsiegel ableiten"));
    plateCheckBox = PlaceNamed<QCheckBox>("plateCheckBox", settingsPanel, {0, kAdaptTop + 2, 97, 17},
                                          tr("Hinterlegung"));
    plateCheckBox->setChecked(Default(settings::SettingId::Plate).on);
    plateCheckBox->setToolTip(tr("Ein abgerundetes Rechteck hinter das Bildsiegel legen, wie unter dem Bildnachweis "
                                 "einer Agentur; mit „Farbe anpassen“ tauscht es seine Helligkeit mit der Fassung"));
    plateColourButton = PlaceNamed<QPushButton>("plateColourButton", settingsPanel, {0, kAdaptTop, 60, 22});
    plateColourButton->setAutoDefault(false);
    plateColourButton->setIconSize({36, 14});
    plateColourButton->setToolTip(tr("Farbe der Hinterlegung, mit Deckkraft"));
    {
        // If the PlateColour default holds no colour, a default-constructed Rgba is used instead.
        const settings::Rgba plate = Default(settings::SettingId::PlateColour).colour.value_or(settings::Rgba{});
        plateColour_ = QColor(plate.red, plate.green, plate.blue, plate.alpha);
        plateColourButton->setIcon(ColourSwatch(plateColour_));
    }
    platePaddingSpinBox = PlaceNamed<QSpinBox>("platePaddingSpinBox", settingsPanel, {0, kAdaptTop, 120, 22});
    platePaddingSpinBox->setRange(Schema(settings::SettingId::PlatePadding).min,
                                  Schema(settings::SettingId::PlatePadding).max);
    platePaddingSpinBox->setValue(Default(settings::SettingId::PlatePadding).number);
    platePaddingSpinBox->setPrefix(tr("Abstand: "));
    platePaddingSpinBox->setSuffix(QStringLiteral(" %"));
    platePaddingSpinBox->setToolTip(tr("Innenabstand der Hinterlegung in Prozent der Höhe des Bildsiegels"));
    // Left to right, each as wide as its caption needs in the stand-in font or in English;
    // the plate starts under "Kacheln" when there is room.
    {
        // widen never narrows: it keeps the larger of the current width and the size hint. after
        // gives the first free x past a widget plus a gap; geometry().right() is the last pixel,
        // hence the +1. With adaptCheckBox at x 30 and 120 wide, right() is 149, so the dark-file
        // button moves to 150 + 12 = 162.
        const auto widen = [](QWidget* w) { w->resize(std::max(w->width(), w->sizeHint().width()), w->height()); };
        const auto after = [](const QWidget* w, int gap) { return w->geometry().right() + 1 + gap; };
        widen(adaptCheckBox);
        widen(darkFileButton);
        widen(plateCheckBox);
        widen(platePaddingSpinBox);
        darkFileButton->move(after(adaptCheckBox, 12), darkFileButton->y());
        darkFileLabel->move(after(darkFileButton, 6), darkFileLabel->y());
        clearDarkFileButton->move(after(darkFileLabel, 4), clearDarkFileButton->y());
        // The plate takes the later of two positions: 16 px after the clear button, or the tile
        // check box's x. It therefore lines up under "Kacheln" unless the dark-file controls reach
        // past it.
        plateCheckBox->move(std::max(after(clearDarkFileButton, 16), tileCheckBox->x()), plateCheckBox->y());
        plateColourButton->move(after(plateCheckBox, 6), plateColourButton->y());
        platePaddingSpinBox->move(after(plateColourButton, 6), platePaddingSpinBox->y());
    }
    // Colour and padding mean something only with the plate.
    const auto enablePlate = [this] {
        plateColourButton->setEnabled(plateCheckBox->isChecked());
        platePaddingSpinBox->setEnabled(plateCheckBox->isChecked());
    };
    connect(plateCheckBox, &QCheckBox::toggled, this, enablePlate);
    // Run once now so the enabled state matches the initial check before any toggle.
    enablePlate();
    // Size and reference mean something only while the watermark is fitted.
    const auto enableSize = [this] {
        sizeSpinBox->setEnabled(fitCheckBox->isChecked());
        sizeReferenceList->setEnabled(fitCheckBox->isChecked());
    };
    connect(fitCheckBox, &QCheckBox::toggled, this, enableSize);
    enableSize();
    presetBar = new PresetBar(settingsPanel);
    presetBar->move(290, 23);
    outputRow = new OutputChoicesRow(settingsPanel);
    outputRow->move(30, kAdaptTop + 32);
    backButton = PlaceNamed<QPushButton>("backButton", settingsPanel, {430, 78, 75, 73}, tr("<< &zurück"));
    startButton = PlaceNamed<QPushButton>("startButton", settingsPanel, {536, 78, 225, 73});
    // Below the start button, right of the output rows: the rows above are full.
    const int blockedLeft = outputRow->geometry().right() + 12;
    startBlockedLabel = PlaceNamed<QLabel>("startBlockedLabel", settingsPanel,
                                           {blockedLeft, kAdaptTop + 48, 800 - blockedLeft, 56});
    startBlockedLabel->setWordWrap(true);
    startBlockedLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    startBlockedLabel->setStyleSheet(QStringLiteral("color: #b00020;"));
    startBlockedLabel->hide();
    layout->addWidget(settingsPanel, Dock::Bottom);

    textMarkPanel = new TextMarkPanel(this);
    {
        // A text mark restored from the settings replaces the panel's first-run default.
        // rememberedText_ then records what the panel holds, as the base for later merges.
        if (const std::optional<textmark::TextMark> last = textmark::RestoreTextMark(*OpenSettings()))
            textMarkPanel->setTextMark(*last);
    }
    rememberedText_ = textMarkPanel->textMark();
    textMarkPanel->hide();
    layout->addWidget(textMarkPanel, Dock::Bottom);
    // On each text change the handler reads what is stored now, since another window may have
    // written it, falling back to rememberedText_ when nothing is stored. It merges in only the
    // fields that differ between rememberedText_ and now, stores that result, and takes now as the
    // new base.
    connect(textMarkPanel, &TextMarkPanel::changed, this, [this] {
        const std::unique_ptr<QSettings> settings = OpenSettings();
        const textmark::TextMark now = textMarkPanel->textMark();
        const textmark::TextMark stored = textmark::RestoreTextMark(*settings).value_or(rememberedText_);
        textmark::StoreTextMark(*settings, MergedChanges(stored, rememberedText_, now));
        rememberedText_ = now;
        updateStartButton();
        startPreview(false);
    });

    markListPanel = new MarkListPanel(this);
    layout->addWidget(markListPanel, Dock::Bottom);
    buildViewPanel();
    layout->addWidget(viewPanel, Dock::Client);

    // activated fires only on a user's choice, so the setCurrentIndex calls made in code
    // (restoring, showCurrentWatermarkInList) load nothing.
    connect(watermarkList, &QComboBox::activated, this, &WatermarkPage::watermarkChosen);
    connect(visibilitySlider, &QSlider::valueChanged, this, [this] { startPreview(false); });
    connect(shadowCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(fitCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(sizeSpinBox, &QSpinBox::valueChanged, this, [this] { startPreview(false); });
    connect(sizeReferenceList, &QComboBox::activated, this, [this] { startPreview(false); });
    connect(marginSpinBox, &QDoubleSpinBox::valueChanged, this, [this] { startPreview(false); });
    connect(tileCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(adaptCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(darkFileButton, &QPushButton::clicked, this, &WatermarkPage::chooseDarkFile);
    // With darkFile_ empty, the next preview derives the dark variant from the watermark again.
    connect(clearDarkFileButton, &QPushButton::clicked, this, [this] {
        darkFile_.clear();
        startPreview(false);
    });
    connect(plateCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(plateColourButton, &QPushButton::clicked, this, &WatermarkPage::choosePlateColour);
    connect(platePaddingSpinBox, &QSpinBox::valueChanged, this, [this] { startPreview(false); });
    connect(angleSpinBox, &QDoubleSpinBox::valueChanged, this, [this] { startPreview(false); });
    connectMarkList();
    connect(zoomSlider, &QSlider::valueChanged, this, &WatermarkPage::applyZoom);
    // Alt+arrows step wherever the focus is while the page is shown, as a browser goes back
    // and forth; Page Up/Down only in the views and the step bar, since lists, sliders and
    // boxes use them themselves.
    const auto stepKey = [this](QWidget* area, QKeySequence keys, Qt::ShortcutContext context, bool forward) {
        auto* shortcut = new QShortcut(keys, area);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this,
                forward ? &WatermarkPage::showNextPhoto : &WatermarkPage::showPreviousPhoto);
    };
    stepKey(this, QKeySequence(Qt::ALT | Qt::Key_Left), Qt::WindowShortcut, false);
    stepKey(this, QKeySequence(Qt::ALT | Qt::Key_Right), Qt::WindowShortcut, true);
    // Page Up and Page Down get a shortcut of their own in each of the three areas, with
    // WidgetWithChildrenShortcut so focus anywhere inside the area counts.
    for (QWidget* stepArea : {static_cast<QWidget*>(originalView), static_cast<QWidget*>(previewView), photoStepBar}) {
        stepKey(stepArea, QKeySequence(Qt::Key_PageUp), Qt::WidgetWithChildrenShortcut, false);
        stepKey(stepArea, QKeySequence(Qt::Key_PageDown), Qt::WidgetWithChildrenShortcut, true);
    }
    // Before and after are compared pixel for pixel: whatever zooms or moves one view
    // (wheel, keys, drag, pinch) moves the other, and the bar shows their one zoom.
    LinkViews(originalView, previewView);
    for (ZoomImageView* view : {originalView, previewView}) {
        connect(view, &ZoomImageView::zoomChanged, this, &WatermarkPage::showZoom);
        connect(view, &ZoomImageView::fitRequested, this, &WatermarkPage::fitViews);
    }
    connect(outputRow, &OutputChoicesRow::changed, presetBar, &PresetBar::settingsChanged);
    connect(outputRow, &OutputChoicesRow::changed, this, &WatermarkPage::rememberChanges);
    // A text mark's {Fotograf} and {Copyright} may show the rights.
    connect(outputRow, &OutputChoicesRow::changed, this, [this] {
        const auto isText = [](const PresetMark& mark) { return mark.watermark.kind == PresetWatermark::Kind::Text; };
        const MarkList marks = currentMarks();
        if (std::any_of(marks.marks().begin(), marks.marks().end(), isText)) startPreview(false);
    });
    // Gives the preset bar a getter for the page's current preset and a setter that applies a
    // chosen one.
    presetBar->connectPage([this] { return currentPreset(); }, [this](const Preset& preset) { applyPreset(preset); });
    watermarkLabel->setBuddy(watermarkList);
    visibilityLabel->setBuddy(visibilitySlider);
    // The caption counts the photographs and changes; Alt+V ("versehen") reaches it. A
    // shortcut of its own, since every new caption replaces the button's shortcut.
    auto* startKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_V), startButton);
    connect(startKey, &QShortcut::activated, startButton, &QPushButton::click);
    connect(backButton, &QPushButton::clicked, this, &WatermarkPage::backRequested);
    connect(startButton, &QPushButton::clicked, this, &WatermarkPage::startRequested);

    describeControls();
    // Places and enables the adaptation row for the chosen mark before the first preview.
    showAdaptControls();
    const auto& p = positionButtons;
    const OutputChoicesRow* o = outputRow;
    // Reading order: the views left to right, the step bar under them, then the settings.
    const MarkListPanel* m = markListPanel;
    ChainTabOrder({originalView, zoomSlider, previewView, previousPhotoButton, nextPhotoButton, m->markList,
                   m->addImageButton, m->addSvgButton, m->addTextButton, m->duplicateButton, m->removeButton,
                   m->moveUpButton, m->moveDownButton, watermarkList, presetBar->presetList,
                   presetBar->savePresetButton, presetBar->deletePresetButton, p[0], p[1], p[2], p[3], p[4], p[5], p[6],
                   p[7], p[8], visibilitySlider, shadowCheckBox, fitCheckBox, marginSpinBox, sizeSpinBox,
                   sizeReferenceList, tileCheckBox, angleSpinBox, adaptCheckBox, darkFileButton, clearDarkFileButton,
                   plateCheckBox, plateColourButton, platePaddingSpinBox, o->longestSideBox, o->formatList,
                   o->qualityBox, o->rightsButton, o->suffixCheckBox, o->suffixEdit, o->conflictList, o->metadataList, backButton,
                   startButton});
    // Shows marks_ before restoreLastUsed, which may apply a preset and replace it.
    markListPanel->showList(marks_);
    presetBar->restoreLastUsed();
}

OutputChoices WatermarkPage::outputChoices() const { return outputRow->choices(); }

// The own file is kept apart from the preset: once deleted it would make the whole
// preset unreadable. Its dark variant stays in the preset, for the own file to take up again.
Preset WatermarkPage::rememberedPreset() const {
    // An own file in the first mark is reduced to its darkFile. The designated initialiser leaves
    // every other field at its default, so the session preset never names the own file.
    Preset preset = currentPreset();
    PresetWatermark& first = preset.marks.front().watermark;
    if (first.kind == PresetWatermark::Kind::File) first = {.darkFile = first.darkFile};
    return preset;
}

// Writes two stores per call. First, each own-file key goes to RememberIfChanged together with its
// last remembered value in rememberedOwn_. Then the session preset is written, skipped when it
// equals rememberedPreset_.
void WatermarkPage::rememberChanges() {
    if (!remembering_) return;
    const std::unique_ptr<QSettings> settings = OpenSettings();
    // The own file stands for the first mark when that is one; else it is the one the list offers.
    const PresetWatermark first = currentPreset().marks.front().watermark;
    const bool ownInUse = first.kind == PresetWatermark::Kind::File;
    // When the first mark is not an own file, the list's own entry still counts as the own file,
    // so it is not forgotten while an example is in use.
    const QString ownFile = ownInUse ? first.file : ownWatermarkFile_;
    RememberIfChanged(*settings, QStringLiteral("watermark/ownFile"), rememberedOwn_.file, ownFile);
    RememberIfChanged(*settings, QStringLiteral("watermark/ownInUse"), rememberedOwn_.inUse, ownInUse);
    RememberIfChanged(*settings, QStringLiteral("watermark/ownFolder"), rememberedOwn_.folder, ownWatermarkFolder_);
    rememberedOwn_ = {ownFile, ownInUse, ownWatermarkFolder_};
    const Preset now = rememberedPreset();
    if (now == rememberedPreset_) return;
    // Another window may have written since: only what changed here goes over it.
    Preset stored = rememberedPreset_;
    // If the file exists but cannot be read, the merge starts again from this window's last preset
    // instead of whatever the failed read left in stored.
    if (QFileInfo::exists(LastSessionPath()) && !ReadPreset(LastSessionPath(), stored, WatermarkFileCheck::ByTheRun))
        stored = rememberedPreset_;
    WritePreset(LastSessionPath(), MergedChanges(stored, rememberedPreset_, now));  // not kept is no reason to bother the user
    rememberedPreset_ = now;
}

// The order matters: the folder first, then the session preset, then the own file, which may
// change the first mark and the list over what the preset set.
void WatermarkPage::restoreRemembered(const QSettings& settings) {
    ownWatermarkFolder_ = settings.value(QStringLiteral("watermark/ownFolder")).toString();
    Preset preset;
    // A further mark's file that is gone since is for the run to name, not a reason to
    // lose the whole last state (the first mark's own file is kept apart, see rememberedPreset).
    if (QFileInfo::exists(LastSessionPath()) && ReadPreset(LastSessionPath(), preset, WatermarkFileCheck::ByTheRun))
        applyPreset(preset);
    const QString own = settings.value(QStringLiteral("watermark/ownFile")).toString();
    const bool ownInUse = settings.value(QStringLiteral("watermark/ownInUse")).toBool();
    rememberedOwn_ = {own, ownInUse, ownWatermarkFolder_};
    // The own file counts only when its path is non-empty and names an existing file; otherwise
    // the list gets no own entry.
    const bool ownUsable = !own.isEmpty() && QFileInfo(own).isFile();
    if (ownUsable) {
        // useOwnWatermark always selects the own file. When it was not in use, the previous file
        // and list entry are put back, so the own file is offered in the list without being drawn.
        const QString inUse = watermarkFile_;
        const int entry = watermarkList->currentIndex();
        useOwnWatermark(own);
        if (!ownInUse) {
            watermarkFile_ = inUse;
            watermarkList->setCurrentIndex(entry);
        }
        updateListToolTip();
        presetBar->settingsChanged();
    }
    // The first mark's dark variant was kept for the own file; without it, it belongs to nothing.
    if (ownInUse && marks_.chosen() == 0) {
        if (ownUsable)
            darkFileFor_ = shownMark().watermark;
        else
            darkFile_.clear();
        showAdaptControls();
    }
    // From here on every change is written when it is made, against what was read here.
    rememberedPreset_ = rememberedPreset();
    rememberedOwn_.folder = ownWatermarkFolder_;
    remembering_ = true;
}

// An empty programDir_ falls back to the application's directory; example watermark paths are
// resolved against this.
QString WatermarkPage::programDir() const {
    return programDir_.isEmpty() ? QCoreApplication::applicationDirPath() : programDir_;
}

QString WatermarkPage::effectiveWatermarkFile() const { return EffectiveWatermarkPath(watermarkFile_, programDir()); }

// No value unless the text entry was chosen; the panel's contents are kept while it is hidden but
// are not reported.
std::optional<textmark::TextMark> WatermarkPage::textMark() const {
    if (!textChosen_) return std::nullopt;
    return textMarkPanel->textMark();
}

// invalidate makes the dock layout give the panel's space to the views, or take it back, straight
// away.
void WatermarkPage::showTextMarkPanel(bool shown, bool focus) {
    textChosen_ = shown;
    textMarkPanel->setVisible(shown);
    layout()->invalidate();
    if (shown && focus) textMarkPanel->templateEdit->setFocus();
    updateStartButton();
}

// Only the first text mark with a blank-template problem sets the reason; once it is set, later
// marks are skipped. An empty reason enables the button and hides the label.
void WatermarkPage::updateStartButton() {
    QString reason;
    const MarkList marks = currentMarks();
    for (const PresetMark& mark : marks.marks())
        if (mark.watermark.kind == PresetWatermark::Kind::Text && reason.isEmpty())
            reason = textmark::BlankTemplateProblem(textmark::ParseTemplate(mark.watermark.text.templateText));
    startButton->setEnabled(reason.isEmpty());
    startBlockedLabel->setText(reason);
    startBlockedLabel->setVisible(!reason.isEmpty());
}

bool WatermarkPage::previewBusy() const { return previewRenderer_ && previewRenderer_->isBusy(); }

// Starts from the chosen mark's settings, so fields without a control here keep their values. The
// tenths are rounded back: a margin of 2.5 becomes 25, and an angle of -15.5 becomes -155.
WatermarkSettings WatermarkPage::settingsSnapshot() const {
    WatermarkSettings s = marks_.chosenMark().settings;
    s.visibility = visibilitySlider->value();
    s.fitToPhoto = fitCheckBox->isChecked();
    s.shadow = shadowCheckBox->isChecked();
    s.marginPerMille = int(std::lround(marginSpinBox->value() * 10.0));
    s.sizePercent = sizeSpinBox->value();
    // Index 1 means the shorter side; any other index, including -1, means the photo.
    s.sizeReference = sizeReferenceList->currentIndex() == 1 ? SizeReference::ShorterSide : SizeReference::Photo;
    s.tile = tileCheckBox->isChecked();
    s.angleTenths = int(std::lround(angleSpinBox->value() * 10.0));
    s.adapt = adaptCheckBox->isChecked() ? MarkAdaptation::LightDark : MarkAdaptation::Off;
    s.plate = plateCheckBox->isChecked();
    s.plateColour = plateColour_.rgba();
    s.platePaddingPercent = platePaddingSpinBox->value();
    // The first checked button wins; the nine share one parent, so one always is.
    for (size_t i = 0; i < positionButtons.size(); ++i) {
        if (positionButtons[i]->isChecked()) {
            s.anchor = WatermarkAnchor(int(i));
            break;
        }
    }
    return s;
}

// Falls back to the Pictures folder when no folder is known or the known one is no longer a
// directory.
QString WatermarkPage::ownWatermarkFolder() const {
    if (!ownWatermarkFolder_.isEmpty() && QFileInfo(ownWatermarkFolder_).isDir()) return ownWatermarkFolder_;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

// The list names the own file after the examples, so it can be picked again after an
// example was tried; the full path is its tooltip.
void WatermarkPage::useOwnWatermark(const QString& path) {
    ownWatermarkFile_ = path;
    ownWatermarkFolder_ = QFileInfo(path).absolutePath();
    watermarkFile_ = path;
    // The own entry is appended once, after the examples; later calls reuse it and only rename it.
    // The visible-item count grows to match so the whole list shows without scrolling.
    if (ownWatermarkEntry_ < 0) {
        watermarkList->addItem(QString());
        ownWatermarkEntry_ = watermarkList->count() - 1;
        watermarkList->setMaxVisibleItems(watermarkList->count());
    }
    watermarkList->setItemText(ownWatermarkEntry_, QFileInfo(path).fileName());
    watermarkList->setItemData(ownWatermarkEntry_, QDir::toNativeSeparators(path), Qt::ToolTipRole);
    watermarkList->setCurrentIndex(ownWatermarkEntry_);
}

// Compares the effective path with the own file first, then with each example path n = 1 …
// kExampleCount. Example n selects entry kFirstExampleEntry + n - 1, so n = 3 selects the third
// example. If nothing matches, the selection stays as it is.
void WatermarkPage::showCurrentWatermarkInList() {
    const QString current = effectiveWatermarkFile();
    if (ownWatermarkEntry_ >= 0 && current == ownWatermarkFile_) {
        watermarkList->setCurrentIndex(ownWatermarkEntry_);
        return;
    }
    for (int n = 1; n <= kExampleCount; ++n) {
        if (ExampleWatermarkPath(programDir(), n) == current) {
            watermarkList->setCurrentIndex(kFirstExampleEntry + n - 1);
            return;
        }
    }
}

void WatermarkPage::updateListToolTip() {
    const bool own = ownWatermarkEntry_ >= 0 && watermarkList->currentIndex() == ownWatermarkEntry_;
    watermarkList->setToolTip(own ? QDir::toNativeSeparators(ownWatermarkFile_) : tr("Bildsiegel wählen"));
}

void WatermarkPage::watermarkChosen() {
    const int entry = watermarkList->currentIndex();
    // The own entry is handled before ChoiceForEntry, and it leaves the text panel's visibility as
    // it is.
    if (entry >= 0 && entry == ownWatermarkEntry_) {
        watermarkFile_ = ownWatermarkFile_;
        updateListToolTip();
        startPreview(false);
        return;
    }
    const WatermarkSourceChoice choice = ChoiceForEntry(watermarkList->currentIndex(), programDir());
    // The panel is shown only for UseText and hidden for every other kind; focus moves into the
    // template when it is shown.
    showTextMarkPanel(choice.kind == WatermarkSourceChoice::Kind::UseText, true);
    switch (choice.kind) {
    case WatermarkSourceChoice::Kind::UseText:
        startPreview(false);
        break;
    case WatermarkSourceChoice::Kind::OpenDialog: {
        const OpenImageDialog ask = imageDialog();
        // A dismissed dialog keeps the current watermark, which is rendered again; the list
        // goes back to the entry that stands for it.
        if (const std::optional<QString> path = ask(window(), ownWatermarkFolder()))
            useOwnWatermark(*path);
        else
            showCurrentWatermarkInList();
        updateListToolTip();
        startPreview(false);
        break;
    }
    case WatermarkSourceChoice::Kind::UseFile:
        watermarkFile_ = choice.path;
        updateListToolTip();
        startPreview(false);
        break;
    // Nothing leaves every setting as it is and starts no preview.
    case WatermarkSourceChoice::Kind::Nothing:
        break;
    }
}

// Hands the renderer a snapshot of everything one rendering reads, so its thread never
// touches a control. A request made while one runs waits for it and replaces any that
// waited before (a reload is kept): the preview always catches up.
void WatermarkPage::startPreview(bool reload) {
    // The order matters: the preset bar, the remembered state, the mark list and the adaptation
    // row follow the controls first. watermarkFile_ is resolved to its effective path before the
    // request reads the marks.
    presetBar->settingsChanged();
    rememberChanges();
    markListPanel->showList(currentMarks());
    showAdaptControls();
    ensurePreviewRenderer();
    watermarkFile_ = effectiveWatermarkFile();
    PreviewRequest request;
    request.marks = markChoices();
    request.rights = outputRow->choices().rights;
    request.photoCount = stepper_.count();
    request.reload = reload;
    request.photoPath = stepper_.current();
    // The request is moved in, so the renderer owns its snapshot; a request made while one runs
    // waits and replaces any earlier waiting one.
    previewRenderer_->requestPreview(std::move(request));
}

void WatermarkPage::describeControls() {
    Describe(originalView, tr("Original"), tr("Das Foto, wie es ist; Mausrad, Ziehen, + und − wirken auf beide Ansichten"));
    Describe(previewView, tr("Vorschau"), tr("Das Foto mit Bildsiegel, wie es geschrieben wird"));
    Describe(zoomSlider, tr("Zoom"), tr("Maßstab beider Ansichten; ganz oben: einpassen"));
    Describe(visibilitySlider, {}, tr("Von unsichtbar bis voll deckend"));
    Describe(marginSpinBox, tr("Rand"), marginSpinBox->toolTip());
    Describe(sizeSpinBox, tr("Größe"), sizeSpinBox->toolTip());
    Describe(angleSpinBox, tr("Drehung"), angleSpinBox->toolTip());
    Describe(darkFileButton, {}, tr("Ein eigenes Bild als dunkle Fassung dieses Bildsiegels; ohne eines wird sie "
                                    "abgeleitet: Helligkeit umgekehrt, Farbton und Deckkraft bleiben"));
    Describe(clearDarkFileButton, tr("Dunkle Fassung ableiten"), clearDarkFileButton->toolTip());
    Describe(plateColourButton, tr("Farbe der Hinterlegung"), plateColourButton->toolTip());
    Describe(platePaddingSpinBox, tr("Abstand der Hinterlegung"), platePaddingSpinBox->toolTip());
    Describe(backButton, {}, tr("Zurück zur Wahl der Fotos; die Einstellungen bleiben"));
    // Its caption, which counts the photographs, is its name; it has one from the start.
    if (startButton->text().isEmpty()) startButton->setText(ProcessButtonCaption(0));
    Describe(startButton, {}, tr("Fragt nach dem Zielordner und schreibt alle gewählten Fotos mit Bildsiegel (Alt+V)"));
}

}  // namespace bildsiegel
