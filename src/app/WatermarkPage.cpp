#include "app/WatermarkPage.h"

#include "app/DockLayout.h"
#include "app/FormLayout.h"
#include "app/OutputChoicesRow.h"
#include "app/PresetBar.h"
#include "app/PlacedWidgets.h"
#include "app/TextMarkPanel.h"
#include "imaging/ImageFormats.h"
#include "preview/PreviewRenderer.h"
#include "preview/ProcessButtonCaption.h"
#include "preview/WatermarkSource.h"
#include "preview/ZoomImageView.h"
#include "textmark/TextMarkSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <memory>

namespace bildsiegel {

namespace {

// The file the window keeps what the user set in, across starts.
std::unique_ptr<QSettings> RememberedSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("bildsiegel"),
                                       QStringLiteral("bildsiegel"));
}

std::optional<QString> AskForOwnWatermark(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), imaging::OpenImageDialogFilter());
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

WatermarkPage::WatermarkPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("watermarkPage"));
    resize(816, 498);
    auto* layout = new DockLayout(this);

    settingsPanel = DesignPanel("settingsPanel", this, {808, 233});
    watermarkLabel = AutoSizedLabel("watermarkLabel", settingsPanel, {30, 23}, QStringLiteral("Bildsiegel wählen:"));
    watermarkList = PlaceNamed<QComboBox>("watermarkList", settingsPanel, {30, 42, 232, 21});
    watermarkList->addItem(QStringLiteral("Auswahl einer eigenen Datei..."));
    for (int i = 1; i <= 10; ++i) watermarkList->addItem(QStringLiteral("Beispiel %1").arg(i));
    watermarkList->addItem(QStringLiteral("Text …"));
    watermarkList->setToolTip(QStringLiteral("Bildsiegel wählen"));
    watermarkList->setMaxVisibleItems(12);
    {
        // Showing the first example must not load a watermark at start-up.
        const QSignalBlocker blocker(watermarkList);
        watermarkList->setCurrentIndex(kFirstExampleEntry);
    }
    positionLabel = AutoSizedLabel("positionLabel", settingsPanel, {30, 77}, QStringLiteral("Position:"));
    static constexpr const char* kPositionNames[9] = {
        "positionTopLeft",    "positionTop",    "positionTopRight",
        "positionLeft",       "positionCentre", "positionRight",
        "positionBottomLeft", "positionBottom", "positionBottomRight"};
    for (int i = 0; i < 9; ++i) {
        positionButtons[size_t(i)] = PlaceNamed<QRadioButton>(kPositionNames[i], settingsPanel,
                                                              {30 + 20 * (i % 3), 96 + 20 * (i / 3), 17, 17});
        connect(positionButtons[size_t(i)], &QRadioButton::clicked, this, [this] { startPreview(false); });
    }
    positionButtons[4]->setChecked(true);
    visibilityLabel = AutoSizedLabel("visibilityLabel", settingsPanel, {134, 77},
                                     QStringLiteral("Sichtbarkeit des Bildsiegels:"));
    visibilitySlider = PlaceNamed<QSlider>("visibilitySlider", settingsPanel, {126, 96, 217, 33}, Qt::Horizontal);
    visibilitySlider->setRange(0, 255);
    visibilitySlider->setValue(150);
    visibilitySlider->setTickInterval(10);
    visibilitySlider->setTickPosition(QSlider::TicksBelow);
    shadowCheckBox = PlaceNamed<QCheckBox>("shadowCheckBox", settingsPanel, {134, 135, 97, 17},
                                           QStringLiteral("Schatten"));
    shadowCheckBox->setToolTip(QStringLiteral("Bildsiegel einen Schatten hinzufügen"));
    fitCheckBox = PlaceNamed<QCheckBox>("fitCheckBox", settingsPanel, {237, 135, 140, 17},
                                        QStringLiteral("Größe an Bild anpassen"));
    fitCheckBox->setChecked(true);
    // The stand-in for Tahoma is wider: a caption must not be cut off.
    for (QCheckBox* box : {shadowCheckBox, fitCheckBox})
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    fitCheckBox->setToolTip(QStringLiteral("Das Bildsiegel an die Größe des Bildes anpassen."));
    // Under the output row: margin, size with its reference, and tiling.
    sizeSpinBox = PlaceNamed<QSpinBox>("sizeSpinBox", settingsPanel, {134, 200, 112, 22});
    sizeSpinBox->setRange(kMinSizePercent, kMaxSizePercent);
    sizeSpinBox->setValue(100);
    sizeSpinBox->setPrefix(QStringLiteral("Größe: "));
    sizeSpinBox->setSuffix(QStringLiteral(" %"));
    sizeSpinBox->setToolTip(QStringLiteral("Größe des Bildsiegels beim Anpassen an das Bild"));
    sizeReferenceList = PlaceNamed<QComboBox>("sizeReferenceList", settingsPanel, {250, 200, 170, 22});
    sizeReferenceList->addItem(QStringLiteral("vom Bild"));
    sizeReferenceList->addItem(QStringLiteral("von der kürzeren Seite"));
    sizeReferenceList->setToolTip(
        QStringLiteral("Woran die Größe gemessen wird; die kürzere Seite gibt Hoch- und Querformat dieselbe Größe"));
    marginSpinBox = PlaceNamed<QDoubleSpinBox>("marginSpinBox", settingsPanel, {30, 200, 96, 22});
    marginSpinBox->setLocale(QLocale(QLocale::German, QLocale::Germany));  // "0,0 %" whatever the system says
    marginSpinBox->setDecimals(1);
    marginSpinBox->setSingleStep(0.1);
    marginSpinBox->setRange(0.0, kMaxMarginPerMille / 10.0);
    marginSpinBox->setPrefix(QStringLiteral("Rand: "));
    marginSpinBox->setSuffix(QStringLiteral(" %"));
    marginSpinBox->setToolTip(
        QStringLiteral("Abstand vom Bildrand in Prozent der kürzeren Seite; beim Kacheln der Abstand zwischen den Kacheln"));
    tileCheckBox = PlaceNamed<QCheckBox>("tileCheckBox", settingsPanel, {430, 202, 97, 17}, QStringLiteral("Kacheln"));
    tileCheckBox->resize(std::max(tileCheckBox->width(), tileCheckBox->sizeHint().width()), tileCheckBox->height());
    tileCheckBox->setToolTip(QStringLiteral("Das Bildsiegel über das ganze Bild wiederholen"));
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
    outputRow->move(30, 170);
    backButton = PlaceNamed<QPushButton>("backButton", settingsPanel, {430, 78, 75, 73}, QStringLiteral("<< zurück"));
    startButton = PlaceNamed<QPushButton>("startButton", settingsPanel, {536, 78, 225, 73});
    layout->addWidget(settingsPanel, Dock::Bottom);

    textMarkPanel = new TextMarkPanel(this);
    {
        if (const std::optional<textmark::TextMark> last = textmark::RestoreTextMark(*RememberedSettings()))
            textMarkPanel->setTextMark(*last);
    }
    textMarkPanel->hide();
    layout->addWidget(textMarkPanel, Dock::Bottom);
    connect(textMarkPanel, &TextMarkPanel::changed, this, [this] {
        textmark::StoreTextMark(*RememberedSettings(), textMarkPanel->textMark());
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
    originalView = ImageView("originalView", viewPanel, {313, 266}, false);
    originalView->setToolTip(QStringLiteral("Original"));
    viewLayout_->addWidget(originalView, Dock::Left);
    zoomSlider = MakeNamed<QSlider>("zoomSlider", viewPanel, Qt::Vertical);
    zoomSlider->resize(45, 266);
    zoomSlider->setRange(0, 300);
    zoomSlider->setValue(0);
    zoomSlider->setTickInterval(10);
    zoomSlider->setTickPosition(QSlider::TicksBothSides);
    zoomSlider->setInvertedAppearance(true);  // 0 at the top, as a vertical track bar has it
    zoomSlider->setInvertedControls(true);
    zoomSlider->setToolTip(QStringLiteral("Zoom"));
    viewLayout_->addWidget(zoomSlider, Dock::Left);
    previewView = ImageView("previewView", viewPanel, {305, 266}, false);
    previewView->setToolTip(QStringLiteral("Vorschau"));
    viewLayout_->addWidget(previewView, Dock::Left);
    layout->addWidget(viewPanel, Dock::Client);

    connect(watermarkList, &QComboBox::activated, this, &WatermarkPage::watermarkChosen);
    connect(visibilitySlider, &QSlider::valueChanged, this, [this] { startPreview(false); });
    connect(shadowCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(fitCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(sizeSpinBox, &QSpinBox::valueChanged, this, [this] { startPreview(false); });
    connect(sizeReferenceList, &QComboBox::activated, this, [this] { startPreview(false); });
    connect(marginSpinBox, &QDoubleSpinBox::valueChanged, this, [this] { startPreview(false); });
    connect(tileCheckBox, &QCheckBox::clicked, this, [this] { startPreview(false); });
    connect(zoomSlider, &QSlider::valueChanged, this, &WatermarkPage::applyZoom);
    connect(outputRow, &OutputChoicesRow::changed, presetBar, &PresetBar::settingsChanged);
    presetBar->connectPage([this] { return currentPreset(); }, [this](const Preset& preset) { applyPreset(preset); });
    connect(backButton, &QPushButton::clicked, this, &WatermarkPage::backRequested);
    connect(startButton, &QPushButton::clicked, this, &WatermarkPage::startRequested);

    const auto& p = positionButtons;
    const OutputChoicesRow* o = outputRow;
    ChainTabOrder({zoomSlider, previewView, originalView, watermarkList, presetBar->presetList,
                   presetBar->savePresetButton, presetBar->deletePresetButton, p[0], p[1], p[2], p[3], p[4], p[5], p[6],
                   p[7], p[8], visibilitySlider, shadowCheckBox, fitCheckBox, marginSpinBox, sizeSpinBox,
                   sizeReferenceList, tileCheckBox, o->longestSideBox, o->suffixCheckBox,
                   o->suffixEdit, o->conflictList, o->metadataList, o->formatList, backButton, startButton});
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
            watermarkList->setCurrentIndex(kOwnFileEntry);
            watermarkFile_ = preset.watermark.file;
        }  // a text mark has no place on this page yet: the watermark stays as it is
        positionButtons[size_t(preset.settings.anchor)]->setChecked(true);
        visibilitySlider->setValue(preset.settings.visibility);
        shadowCheckBox->setChecked(preset.settings.shadow);
        fitCheckBox->setChecked(preset.settings.fitToPhoto);
        outputRow->setChoices(preset.output);
    }
    showTextMarkPanel(false);  // a preset names a watermark file
    if (!photos_.isEmpty()) startPreview(false);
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
}

bool WatermarkPage::previewBusy() const { return previewRenderer_ && previewRenderer_->VorschauLaeuft(); }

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

int WatermarkPage::zoomBarWidth() const { return viewLayout_->extent(zoomSlider); }

void WatermarkPage::applyLayout(const FormLayout& layout) {
    viewLayout_->setExtent(originalView, layout.previewWidth);
    viewLayout_->setExtent(previewView, layout.previewWidth);
    originalView->fit(true);
    previewView->fit(true);
}

void WatermarkPage::showPhotos(const QStringList& photos) {
    photos_ = photos;
    // The count is known now; reading the first photograph may take seconds.
    startButton->setText(ProcessButtonCaption(int(photos_.size())));
    startPreview(true);
}

void WatermarkPage::ensurePreviewRenderer() {
    if (previewRenderer_) return;
    previewRenderer_ = new PreviewRenderer(this);
    PreviewRenderer* r = previewRenderer_;
    connect(r, &PreviewRenderer::originalReady, this, [this](const ImagePyramid& original) {
        originalView->setImage(original);
        originalView->fit(true);
    });
    connect(r, &PreviewRenderer::previewReady, this, [this](const ImagePyramid& preview) {
        previewView->setImage(preview);
        previewView->fit(true);
    });
    // Silent: the view shows nothing rather than an outdated watermark.
    connect(r, &PreviewRenderer::renderFailed, this, [this] { previewView->clear(); });
    connect(r, &PreviewRenderer::captionReady, startButton, &QPushButton::setText);
    // Never reset between renderings: the bar keeps the last value reported.
    connect(r, &PreviewRenderer::progressChanged, previewProgressBar, &QProgressBar::setValue);
    // Every rendering ends with both views fitted, undoing a zoom; the zoom bar stays.
    connect(r, &PreviewRenderer::renderingFinished, this, [this] {
        originalView->fit(true);
        previewView->fit(true);
    });
}

void WatermarkPage::watermarkChosen() {
    const WatermarkSourceChoice choice = ChoiceForEntry(watermarkList->currentIndex(), programDir());
    showTextMarkPanel(choice.kind == WatermarkSourceChoice::Kind::UseText);
    switch (choice.kind) {
    case WatermarkSourceChoice::Kind::UseText:
        startPreview(false);
        break;
    case WatermarkSourceChoice::Kind::OpenDialog: {
        const OpenImageDialog& ask = openImageDialog_ ? openImageDialog_ : OpenImageDialog(AskForOwnWatermark);
        // A dismissed dialog keeps the current watermark, which is rendered again.
        if (const std::optional<QString> path = ask(window())) watermarkFile_ = *path;
        startPreview(false);
        break;
    }
    case WatermarkSourceChoice::Kind::UseFile:
        watermarkFile_ = choice.path;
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
    ensurePreviewRenderer();
    watermarkFile_ = effectiveWatermarkFile();
    PreviewRequest request;
    request.settings = settingsSnapshot();
    request.watermarkPath = watermarkFile_;
    request.textMark = textMark();
    request.photoCount = int(photos_.size());
    request.reload = reload;
    if (!photos_.isEmpty()) request.photoPath = photos_.front();
    previewRenderer_->StarteVorschau(std::move(request));
}

void WatermarkPage::applyZoom() {
    const int percent = zoomSlider->value();
    if (percent <= 0) return;  // 0 leaves both views as they are
    originalView->setZoomPercent(percent);
    previewView->setZoomPercent(percent);
}

}  // namespace bildsiegel
