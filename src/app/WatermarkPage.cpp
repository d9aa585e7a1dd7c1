#include "app/WatermarkPage.h"

#include "app/DockLayout.h"
#include "app/FormLayout.h"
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
#include "svgmark/SvgMark.h"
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

// The placement row sits under the check boxes, the two output rows under it with a gap
// that sets the groups apart.
constexpr int kPlacementTop = 160;
constexpr int kSettingsPanelHeight = 270;

QString LoadingText() { return WatermarkPage::tr("Wird geladen …"); }

const settings::Setting& Schema(settings::SettingId id) { return settings::SettingFor(id); }
settings::Value Default(settings::SettingId id) { return settings::DefaultValue(Schema(id)); }

std::optional<QString> AskForOwnWatermark(QWidget* parent, const QString& startFolder) {
    const QString path =
        QFileDialog::getOpenFileName(parent, QString(), startFolder, svgmark::OpenMarkDialogFilter());
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

QString ZoomText(int percent) {
    return percent <= 0 ? WatermarkPage::tr("Einpassen") : QStringLiteral("%1 %").arg(percent);
}

WatermarkPage::WatermarkPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("watermarkPage"));
    resize(816, 498);
    auto* layout = new DockLayout(this);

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
    for (int i = 0; i < 9; ++i) {
        positionButtons[size_t(i)] = PlaceNamed<QRadioButton>(kPositionNames[i], settingsPanel,
                                                              {30 + 20 * (i % 3), 96 + 20 * (i / 3), 17, 17});
        positionButtons[size_t(i)]->setAccessibleName(tr(kPositionWords[i]));
        positionButtons[size_t(i)]->setToolTip(tr(kPositionWords[i]));
        connect(positionButtons[size_t(i)], &QRadioButton::clicked, this, [this] { startPreview(false); });
    }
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
    sizeSpinBox = PlaceNamed<QSpinBox>("sizeSpinBox", settingsPanel, {134, kPlacementTop, 112, 22});
    sizeSpinBox->setRange(Schema(settings::SettingId::Size).min, Schema(settings::SettingId::Size).max);
    sizeSpinBox->setValue(Default(settings::SettingId::Size).number);
    sizeSpinBox->setPrefix(tr("Größe: "));
    sizeSpinBox->setSuffix(QStringLiteral(" %"));
    sizeSpinBox->setToolTip(tr("Größe des Bildsiegels beim Anpassen an das Bild"));
    sizeReferenceList = PlaceNamed<QComboBox>("sizeReferenceList", settingsPanel, {250, kPlacementTop, 170, 22});
    sizeReferenceList->addItem(tr("vom Bild"));
    sizeReferenceList->addItem(tr("von der kürzeren Seite"));
    sizeReferenceList->setCurrentIndex(Default(settings::SettingId::SizeOf).number);
    sizeReferenceList->setToolTip(
        tr("Woran die Größe gemessen wird; die kürzere Seite gibt Hoch- und Querformat dieselbe Größe"));
    marginSpinBox = PlaceNamed<QDoubleSpinBox>("marginSpinBox", settingsPanel, {30, kPlacementTop, 96, 22});
    marginSpinBox->setDecimals(1);
    marginSpinBox->setSingleStep(0.1);
    marginSpinBox->setRange(Schema(settings::SettingId::Margin).min / 10.0, Schema(settings::SettingId::Margin).max / 10.0);
    marginSpinBox->setValue(Default(settings::SettingId::Margin).number / 10.0);
    marginSpinBox->setPrefix(tr("Rand: "));
    marginSpinBox->setSuffix(QStringLiteral(" %"));
    marginSpinBox->setToolTip(
        tr("Abstand vom Bildrand in Prozent der kürzeren Seite; beim Kacheln der Abstand zwischen den Kacheln"));
    tileCheckBox = PlaceNamed<QCheckBox>("tileCheckBox", settingsPanel, {430, kPlacementTop + 2, 97, 17}, tr("Kacheln"));
    tileCheckBox->resize(std::max(tileCheckBox->width(), tileCheckBox->sizeHint().width()), tileCheckBox->height());
    tileCheckBox->setToolTip(tr("Das Bildsiegel über das ganze Bild wiederholen"));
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
    outputRow->move(30, kPlacementTop + 32);
    backButton = PlaceNamed<QPushButton>("backButton", settingsPanel, {430, 78, 75, 73}, tr("<< &zurück"));
    startButton = PlaceNamed<QPushButton>("startButton", settingsPanel, {536, 78, 225, 73});
    startBlockedLabel = PlaceNamed<QLabel>("startBlockedLabel", settingsPanel, {536, 153, 225, 36});
    startBlockedLabel->setWordWrap(true);
    startBlockedLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    startBlockedLabel->setStyleSheet(QStringLiteral("color: #b00020;"));
    startBlockedLabel->hide();
    layout->addWidget(settingsPanel, Dock::Bottom);

    textMarkPanel = new TextMarkPanel(this);
    {
        if (const std::optional<textmark::TextMark> last = textmark::RestoreTextMark(*OpenSettings()))
            textMarkPanel->setTextMark(*last);
    }
    rememberedText_ = textMarkPanel->textMark();
    textMarkPanel->hide();
    layout->addWidget(textMarkPanel, Dock::Bottom);
    connect(textMarkPanel, &TextMarkPanel::changed, this, [this] {
        const std::unique_ptr<QSettings> settings = OpenSettings();
        const textmark::TextMark now = textMarkPanel->textMark();
        const textmark::TextMark stored = textmark::RestoreTextMark(*settings).value_or(rememberedText_);
        textmark::StoreTextMark(*settings, MergedChanges(stored, rememberedText_, now));
        rememberedText_ = now;
        updateStartButton();
        startPreview(false);
    });

    viewPanel = DesignPanel("viewPanel", this, {808, 271});
    viewLayout_ = new DockLayout(viewPanel);
    previewProgressBar = MakeNamed<QProgressBar>("previewProgressBar", viewPanel);
    previewProgressBar->resize(808, 5);
    previewProgressBar->setRange(0, 100);
    previewProgressBar->setValue(0);
    previewProgressBar->setTextVisible(false);
    viewLayout_->addWidget(previewProgressBar, Dock::Bottom);
    photoStepBar = MakeNamed<QWidget>("photoStepBar", viewPanel);
    photoStepBar->resize(808, 26);
    auto* stepLayout = new QHBoxLayout(photoStepBar);
    stepLayout->setContentsMargins(0, 2, 0, 1);
    stepLayout->setSpacing(6);
    previousPhotoButton = MakeNamed<QPushButton>("previousPhotoButton", photoStepBar, QStringLiteral("◀"));
    previousPhotoButton->setToolTip(tr("Vorheriges Foto (Alt+Links, Bild auf)"));
    previousPhotoButton->setAccessibleName(tr("Vorheriges Foto"));
    photoCaptionLabel = MakeNamed<QLabel>("photoCaptionLabel", photoStepBar);
    photoCaptionLabel->setAlignment(Qt::AlignCenter);
    nextPhotoButton = MakeNamed<QPushButton>("nextPhotoButton", photoStepBar, QStringLiteral("▶"));
    nextPhotoButton->setToolTip(tr("Nächstes Foto (Alt+Rechts, Bild ab)"));
    nextPhotoButton->setAccessibleName(tr("Nächstes Foto"));
    for (QPushButton* button : {previousPhotoButton, nextPhotoButton}) button->setFixedSize(32, 22);
    photoNameLabel = MakeNamed<QLabel>("photoNameLabel", photoStepBar);
    stepLayout->addStretch(1);
    stepLayout->addWidget(previousPhotoButton);
    stepLayout->addWidget(photoCaptionLabel);
    stepLayout->addWidget(nextPhotoButton);
    stepLayout->addWidget(photoNameLabel);
    stepLayout->addStretch(1);
    viewLayout_->addWidget(photoStepBar, Dock::Bottom);
    connect(previousPhotoButton, &QPushButton::clicked, this, &WatermarkPage::showPreviousPhoto);
    connect(nextPhotoButton, &QPushButton::clicked, this, &WatermarkPage::showNextPhoto);
    originalView = ZoomView("originalView", viewPanel, {313, 266}, false);
    originalView->setToolTip(tr("Original"));
    originalView->setAccessibleName(tr("Original"));
    viewLayout_->addWidget(originalView, Dock::Left);
    // The bar with its reading beneath; wide enough for "Einpassen".
    zoomColumn = MakeNamed<QWidget>("zoomColumn", viewPanel);
    zoomColumn->resize(56, 266);
    auto* zoomLayout = new QVBoxLayout(zoomColumn);
    zoomLayout->setContentsMargins(0, 0, 0, 2);
    zoomLayout->setSpacing(2);
    zoomSlider = MakeNamed<QSlider>("zoomSlider", zoomColumn, Qt::Vertical);
    zoomSlider->setRange(0, 300);
    zoomSlider->setValue(0);
    zoomSlider->setTickInterval(10);
    zoomSlider->setTickPosition(QSlider::TicksBothSides);
    zoomSlider->setInvertedAppearance(true);  // 0 at the top, as a vertical track bar has it
    zoomSlider->setInvertedControls(true);
    zoomSlider->setToolTip(tr("Zoom"));
    zoomLayout->addWidget(zoomSlider, 1, Qt::AlignHCenter);
    zoomLabel = MakeNamed<QLabel>("zoomLabel", zoomColumn, ZoomText(0));
    zoomLabel->setAlignment(Qt::AlignCenter);
    zoomLayout->addWidget(zoomLabel);
    viewLayout_->addWidget(zoomColumn, Dock::Left);
    previewView = ZoomView("previewView", viewPanel, {305, 266}, false);
    previewView->setToolTip(tr("Vorschau"));
    previewView->setAccessibleName(tr("Vorschau"));
    viewLayout_->addWidget(previewView, Dock::Left);
    layout->addWidget(viewPanel, Dock::Client);
    originalMessage = new ViewMessage(originalView);
    originalMessage->setObjectName(QStringLiteral("originalMessage"));
    previewMessage = new ViewMessage(previewView);
    previewMessage->setObjectName(QStringLiteral("previewMessage"));

    connect(watermarkList, &QComboBox::activated, this, &WatermarkPage::watermarkChosen);
    connect(visibilitySlider, &QSlider::valueChanged, this, [this] { startPreview(false); });
    connect(shadowCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(fitCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(sizeSpinBox, &QSpinBox::valueChanged, this, [this] { startPreview(false); });
    connect(sizeReferenceList, &QComboBox::activated, this, [this] { startPreview(false); });
    connect(marginSpinBox, &QDoubleSpinBox::valueChanged, this, [this] { startPreview(false); });
    connect(tileCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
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
        if (textMark())
            startPreview(false);
    });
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
    const auto& p = positionButtons;
    const OutputChoicesRow* o = outputRow;
    // Reading order: the views left to right, the step bar under them, then the settings.
    ChainTabOrder({originalView, zoomSlider, previewView, previousPhotoButton, nextPhotoButton, watermarkList, presetBar->presetList,
                   presetBar->savePresetButton, presetBar->deletePresetButton, p[0], p[1], p[2], p[3], p[4], p[5], p[6],
                   p[7], p[8], visibilitySlider, shadowCheckBox, fitCheckBox, marginSpinBox, sizeSpinBox,
                   sizeReferenceList, tileCheckBox, o->longestSideBox, o->formatList,
                   o->qualityBox, o->rightsButton, o->suffixCheckBox, o->suffixEdit, o->conflictList, o->metadataList, backButton,
                   startButton});
    presetBar->restoreLastUsed();
}

OutputChoices WatermarkPage::outputChoices() const { return outputRow->choices(); }

Preset WatermarkPage::currentPreset() const {
    Preset preset;
    const QString file = effectiveWatermarkFile();
    preset.watermark = {PresetWatermark::Kind::File, 1, QFileInfo(file).absoluteFilePath()};
    for (int n = 1; n <= kExampleCount; ++n)
        if (QDir::cleanPath(file) == QDir::cleanPath(ExampleWatermarkPath(programDir(), n)))
            preset.watermark = {PresetWatermark::Kind::Example, n, {}};
    if (const std::optional<textmark::TextMark> text = textMark())
        preset.watermark = {PresetWatermark::Kind::Text, 1, {}, *text};
    preset.settings = settingsSnapshot();
    preset.output = outputChoices();
    return preset;
}

void WatermarkPage::applyPreset(const Preset& preset) {
    {
        const QSignalBlocker blockList(watermarkList);
        const QSignalBlocker blockSlider(visibilitySlider);
        if (preset.watermark.kind == PresetWatermark::Kind::Example) {
            watermarkList->setCurrentIndex(kFirstExampleEntry + preset.watermark.example - 1);
            watermarkFile_ = ExampleWatermarkPath(programDir(), preset.watermark.example);
        } else if (preset.watermark.kind == PresetWatermark::Kind::File) {
            useOwnWatermark(preset.watermark.file);
        } else {
            watermarkList->setCurrentIndex(kTextEntry);
            textMarkPanel->setTextMark(preset.watermark.text);
        }
        showTextMarkPanel(preset.watermark.kind == PresetWatermark::Kind::Text);
        updateListToolTip();
        positionButtons[size_t(preset.settings.anchor)]->setChecked(true);
        visibilitySlider->setValue(preset.settings.visibility);
        shadowCheckBox->setChecked(preset.settings.shadow);
        fitCheckBox->setChecked(preset.settings.fitToPhoto);
        marginSpinBox->setValue(preset.settings.marginPerMille / 10.0);
        sizeSpinBox->setValue(preset.settings.sizePercent);
        sizeReferenceList->setCurrentIndex(preset.settings.sizeReference == SizeReference::ShorterSide ? 1 : 0);
        tileCheckBox->setChecked(preset.settings.tile);
        outputRow->setChoices(preset.output);
    }
    if (stepper_.count() > 0) startPreview(false);
}

// The own file is kept apart from the preset: once deleted it would make the whole
// preset unreadable.
Preset WatermarkPage::rememberedPreset() const {
    Preset preset = currentPreset();
    if (preset.watermark.kind == PresetWatermark::Kind::File) preset.watermark = {};
    return preset;
}

void WatermarkPage::rememberChanges() {
    if (!remembering_) return;
    const std::unique_ptr<QSettings> settings = OpenSettings();
    const bool ownInUse = currentPreset().watermark.kind == PresetWatermark::Kind::File;
    RememberIfChanged(*settings, QStringLiteral("watermark/ownFile"), rememberedOwn_.file, ownWatermarkFile_);
    RememberIfChanged(*settings, QStringLiteral("watermark/ownInUse"), rememberedOwn_.inUse, ownInUse);
    RememberIfChanged(*settings, QStringLiteral("watermark/ownFolder"), rememberedOwn_.folder, ownWatermarkFolder_);
    rememberedOwn_ = {ownWatermarkFile_, ownInUse, ownWatermarkFolder_};
    const Preset now = rememberedPreset();
    if (now == rememberedPreset_) return;
    // Another window may have written since: only what changed here goes over it.
    Preset stored = rememberedPreset_;
    if (QFileInfo::exists(LastSessionPath()) && !ReadPreset(LastSessionPath(), stored)) stored = rememberedPreset_;
    WritePreset(LastSessionPath(), MergedChanges(stored, rememberedPreset_, now));  // not kept is no reason to bother the user
    rememberedPreset_ = now;
}

void WatermarkPage::restoreRemembered(const QSettings& settings) {
    ownWatermarkFolder_ = settings.value(QStringLiteral("watermark/ownFolder")).toString();
    Preset preset;
    if (QFileInfo::exists(LastSessionPath()) && ReadPreset(LastSessionPath(), preset)) applyPreset(preset);
    const QString own = settings.value(QStringLiteral("watermark/ownFile")).toString();
    const bool ownInUse = settings.value(QStringLiteral("watermark/ownInUse")).toBool();
    rememberedOwn_ = {own, ownInUse, ownWatermarkFolder_};
    if (!own.isEmpty() && QFileInfo(own).isFile()) {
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
    // From here on every change is written when it is made, against what was read here.
    rememberedPreset_ = rememberedPreset();
    rememberedOwn_.folder = ownWatermarkFolder_;
    remembering_ = true;
}

QString WatermarkPage::programDir() const {
    return programDir_.isEmpty() ? QCoreApplication::applicationDirPath() : programDir_;
}

QString WatermarkPage::effectiveWatermarkFile() const { return EffectiveWatermarkPath(watermarkFile_, programDir()); }

std::optional<textmark::TextMark> WatermarkPage::textMark() const {
    if (!textChosen_) return std::nullopt;
    return textMarkPanel->textMark();
}

void WatermarkPage::showTextMarkPanel(bool shown) {
    textChosen_ = shown;
    textMarkPanel->setVisible(shown);
    layout()->invalidate();
    if (shown) textMarkPanel->templateEdit->setFocus();
    updateStartButton();
}

void WatermarkPage::updateStartButton() {
    QString reason;
    if (const std::optional<textmark::TextMark> text = textMark())
        reason = textmark::BlankTemplateProblem(textmark::ParseTemplate(text->templateText));
    startButton->setEnabled(reason.isEmpty());
    startBlockedLabel->setText(reason);
    startBlockedLabel->setVisible(!reason.isEmpty());
}

bool WatermarkPage::previewBusy() const { return previewRenderer_ && previewRenderer_->isBusy(); }

WatermarkSettings WatermarkPage::settingsSnapshot() const {
    WatermarkSettings s;
    s.visibility = visibilitySlider->value();
    s.fitToPhoto = fitCheckBox->isChecked();
    s.shadow = shadowCheckBox->isChecked();
    s.marginPerMille = int(std::lround(marginSpinBox->value() * 10.0));
    s.sizePercent = sizeSpinBox->value();
    s.sizeReference = sizeReferenceList->currentIndex() == 1 ? SizeReference::ShorterSide : SizeReference::Photo;
    s.tile = tileCheckBox->isChecked();
    // The first checked button wins; the nine share one parent, so one always is.
    for (size_t i = 0; i < positionButtons.size(); ++i) {
        if (positionButtons[i]->isChecked()) {
            s.anchor = WatermarkAnchor(int(i));
            break;
        }
    }
    return s;
}

int WatermarkPage::zoomBarWidth() const { return viewLayout_->extent(zoomColumn); }

void WatermarkPage::applyLayout(const FormLayout& layout) {
    viewLayout_->setExtent(originalView, layout.previewWidth);
    viewLayout_->setExtent(previewView, layout.previewWidth);
    fitViews();
}

void WatermarkPage::showPhotos(const QStringList& photos) {
    stepper_.setPhotos(photos);
    // Reading the first photograph may take seconds: until then the page must not show
    // the photograph or count of an earlier visit.
    startButton->setText(ProcessButtonCaption(stepper_.count()));
    loadShownPhoto();
}

void WatermarkPage::showNextPhoto() {
    if (stepper_.next()) loadShownPhoto();
}

void WatermarkPage::showPreviousPhoto() {
    if (stepper_.previous()) loadShownPhoto();
}

void WatermarkPage::updatePhotoStepBar() {
    photoCaptionLabel->setText(stepper_.caption());
    const QFileInfo shown(stepper_.current());
    photoNameLabel->setText(shown.fileName());
    photoNameLabel->setToolTip(QDir::toNativeSeparators(shown.filePath()));
    previousPhotoButton->setEnabled(stepper_.canStep());
    nextPhotoButton->setEnabled(stepper_.canStep());
}

void WatermarkPage::loadShownPhoto() {
    updatePhotoStepBar();
    photoUnreadable_ = false;
    photoProblem_.clear();
    originalView->clear();
    previewView->clear();
    originalMessage->showMessage(LoadingText());
    previewMessage->showMessage(LoadingText());
    previewProgressBar->setValue(0);
    startPreview(true);
}

void WatermarkPage::ensurePreviewRenderer() {
    if (previewRenderer_) return;
    previewRenderer_ = new PreviewRenderer(this);
    PreviewRenderer* r = previewRenderer_;
    // A photograph read afresh starts fitted; a new rendering of the same one keeps the
    // zoom and the part shown, so a setting can be judged at 100 % where it matters.
    connect(r, &PreviewRenderer::originalReady, this, [this](const ImagePyramid& original) {
        originalView->setImage(original);
        fitViews();
        // An empty original is followed by the reason it could not be read.
        if (!original.image.isNull()) originalMessage->clearMessage();
        photoUnreadable_ = original.image.isNull();
    });
    connect(r, &PreviewRenderer::previewReady, this, [this](const ImagePyramid& preview) {
        previewView->setImage(preview);
        if (zoomSlider->value() <= 0 || originalView->image().size() != preview.image.size())
            fitViews();
        else
            previewView->showSameAs(*originalView);
        previewMessage->clearMessage();
    });
    connect(r, &PreviewRenderer::renderFailed, this, &WatermarkPage::renderFailed);
    connect(r, &PreviewRenderer::captionReady, startButton, &QPushButton::setText);
    // Never reset between renderings: the bar keeps the last value reported.
    connect(r, &PreviewRenderer::progressChanged, previewProgressBar, &QProgressBar::setValue);
}

// The view shows the reason instead of an outdated watermark; the bar does not stay
// half-way as if something were still coming.
//
// A photograph that cannot be read stays the reason until another one is shown: later
// renderings (another watermark, a text) only find that no photograph is loaded, which
// would hide why.
void WatermarkPage::renderFailed(const QString& reason) {
    if (photoUnreadable_ && photoProblem_.isEmpty()) photoProblem_ = reason;
    const QString shown = photoProblem_.isEmpty() ? reason : photoProblem_;
    previewView->clear();
    previewMessage->showMessage(shown);
    if (originalView->image().isNull()) originalMessage->showMessage(shown);
    previewProgressBar->setValue(0);
}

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
    if (ownWatermarkEntry_ < 0) {
        watermarkList->addItem(QString());
        ownWatermarkEntry_ = watermarkList->count() - 1;
        watermarkList->setMaxVisibleItems(watermarkList->count());
    }
    watermarkList->setItemText(ownWatermarkEntry_, QFileInfo(path).fileName());
    watermarkList->setItemData(ownWatermarkEntry_, QDir::toNativeSeparators(path), Qt::ToolTipRole);
    watermarkList->setCurrentIndex(ownWatermarkEntry_);
}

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
    if (entry >= 0 && entry == ownWatermarkEntry_) {
        watermarkFile_ = ownWatermarkFile_;
        updateListToolTip();
        startPreview(false);
        return;
    }
    const WatermarkSourceChoice choice = ChoiceForEntry(watermarkList->currentIndex(), programDir());
    showTextMarkPanel(choice.kind == WatermarkSourceChoice::Kind::UseText);
    switch (choice.kind) {
    case WatermarkSourceChoice::Kind::UseText:
        startPreview(false);
        break;
    case WatermarkSourceChoice::Kind::OpenDialog: {
        const OpenImageDialog& ask = openImageDialog_ ? openImageDialog_ : OpenImageDialog(AskForOwnWatermark);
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
    case WatermarkSourceChoice::Kind::Nothing:
        break;
    }
}

// Hands the renderer a snapshot of everything one rendering reads, so its thread never
// touches a control. A request made while one runs waits for it and replaces any that
// waited before (a reload is kept): the preview always catches up.
void WatermarkPage::startPreview(bool reload) {
    presetBar->settingsChanged();
    rememberChanges();
    ensurePreviewRenderer();
    watermarkFile_ = effectiveWatermarkFile();
    PreviewRequest request;
    request.settings = settingsSnapshot();
    request.watermarkPath = watermarkFile_;
    request.textMark = textMark();
    request.rights = outputRow->choices().rights;
    request.photoCount = stepper_.count();
    request.reload = reload;
    request.photoPath = stepper_.current();
    previewRenderer_->requestPreview(std::move(request));
}

void WatermarkPage::applyZoom() {
    const int percent = zoomSlider->value();
    if (percent <= 0) {
        fitViews();
        return;
    }
    const QSignalBlocker blockOriginal(originalView);
    const QSignalBlocker blockPreview(previewView);
    originalView->setZoomPercent(percent);
    previewView->setZoomPercent(percent);
    zoomLabel->setText(ZoomText(percent));
}

void WatermarkPage::fitViews() {
    {
        const QSignalBlocker blockOriginal(originalView);
        const QSignalBlocker blockPreview(previewView);
        originalView->fit(true);
        previewView->fit(true);
    }
    const QSignalBlocker blockBar(zoomSlider);
    zoomSlider->setValue(0);
    zoomLabel->setText(ZoomText(0));
}

void WatermarkPage::showZoom(double percent) {
    const int shown = std::max(1, int(std::lround(percent)));
    const QSignalBlocker blockBar(zoomSlider);
    zoomSlider->setValue(std::min(shown, zoomSlider->maximum()));
    zoomLabel->setText(ZoomText(shown));
}

void WatermarkPage::describeControls() {
    Describe(originalView, tr("Original"), tr("Das Foto, wie es ist; Mausrad, Ziehen, + und − wirken auf beide Ansichten"));
    Describe(previewView, tr("Vorschau"), tr("Das Foto mit Bildsiegel, wie es geschrieben wird"));
    Describe(zoomSlider, tr("Zoom"), tr("Maßstab beider Ansichten; ganz oben: einpassen"));
    Describe(visibilitySlider, {}, tr("Von unsichtbar bis voll deckend"));
    Describe(marginSpinBox, tr("Rand"), marginSpinBox->toolTip());
    Describe(sizeSpinBox, tr("Größe"), sizeSpinBox->toolTip());
    Describe(backButton, {}, tr("Zurück zur Wahl der Fotos; die Einstellungen bleiben"));
    // Its caption, which counts the photographs, is its name; it has one from the start.
    if (startButton->text().isEmpty()) startButton->setText(ProcessButtonCaption(0));
    Describe(startButton, {}, tr("Fragt nach dem Zielordner und schreibt alle gewählten Fotos mit Bildsiegel (Alt+V)"));
}

}  // namespace bildsiegel
