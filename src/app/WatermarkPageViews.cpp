// The watermark page's upper part: the photograph before and after with the zoom bar
// between them and the step bar under them, and the preview renderer that fills them.
#include "app/WatermarkPage.h"

#include "app/DockLayout.h"
#include "app/FormLayout.h"
#include "app/PlacedWidgets.h"
#include "app/ViewMessage.h"
#include "preview/PreviewRenderer.h"
#include "preview/ProcessButtonCaption.h"
#include "preview/ZoomImageView.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace bildsiegel {

namespace {

QString LoadingText() { return WatermarkPage::tr("Wird geladen …"); }

}  // namespace

QString ZoomText(int percent) {
    return percent <= 0 ? WatermarkPage::tr("Einpassen") : QStringLiteral("%1 %").arg(percent);
}

void WatermarkPage::buildViewPanel() {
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
    originalMessage = new ViewMessage(originalView);
    originalMessage->setObjectName(QStringLiteral("originalMessage"));
    previewMessage = new ViewMessage(previewView);
    previewMessage->setObjectName(QStringLiteral("previewMessage"));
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

}  // namespace bildsiegel
