// The watermark page: the settings and the watermark list ask for a new preview
// rendering; the renderer works on its own thread and hands finished images back here.
#include "app/TForm1.h"

#include "app/WindowState.h"
#include "imaging/ImageFormats.h"
#include "preview/PreviewRenderer.h"
#include "preview/WatermarkSource.h"
#include "preview/ZoomImageView.h"
#include "selection/ThumbnailGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace bildsiegel {

namespace {

std::optional<QString> AskForOwnWatermark(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), imaging::OpenImageDialogFilter());
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

QString TForm1::programDir() const {
    return programDir_.isEmpty() ? QCoreApplication::applicationDirPath() : programDir_;
}

WatermarkSettings TForm1::settingsSnapshot() const {
    WatermarkSettings s;
    s.visibility = TB_Sichtbarkeit->value();
    s.fitToPhoto = CB_Groesse->isChecked();
    s.shadow = CB_Schatten->isChecked();
    // The first checked button wins; the nine share one parent, so one always is.
    for (size_t i = 0; i < RadioButtons.size(); ++i) {
        if (RadioButtons[i]->isChecked()) {
            s.anchor = WatermarkAnchor(int(i));
            break;
        }
    }
    return s;
}

void TForm1::ensurePreviewRenderer() {
    if (previewRenderer_) return;
    previewRenderer_ = new PreviewRenderer(this);
    PreviewRenderer* r = previewRenderer_;
    connect(r, &PreviewRenderer::originalReady, this, [this](const ImagePyramid& original) {
        IE_Original->setImage(original);
        IE_Original->fit(true);
    });
    connect(r, &PreviewRenderer::previewReady, this, [this](const ImagePyramid& preview) {
        IE_Vorschau->setImage(preview);
        IE_Vorschau->fit(true);
    });
    // Silent: the view shows nothing rather than an outdated watermark.
    connect(r, &PreviewRenderer::renderFailed, this, [this] { IE_Vorschau->clear(); });
    connect(r, &PreviewRenderer::captionReady, BTN_Verarbeitung, &QPushButton::setText);
    connect(r, &PreviewRenderer::progressChanged, this, &TForm1::IE_VorschauProgress);
    // Every rendering ends with both views fitted, undoing a zoom; the zoom bar stays.
    connect(r, &PreviewRenderer::renderingFinished, this, [this] {
        IE_Original->fit(true);
        IE_Vorschau->fit(true);
        VorschauLaeuft = previewRenderer_->VorschauLaeuft();
    });
    connect(r, &PreviewRenderer::idle, this, [] { VorschauLaeuft = false; });
    // Closing the window while a rendering runs: the renderer waits for it and drops
    // its results, so nothing is left busy.
    connect(r, &QObject::destroyed, [] { VorschauLaeuft = false; });
}

void TForm1::ComboBox1Change() {
    const WatermarkSourceChoice choice = ChoiceForEntry(ComboBox1->currentIndex(), programDir());
    switch (choice.kind) {
    case WatermarkSourceChoice::Kind::OpenDialog: {
        const OpenImageDialog& ask = openImageDialog_ ? openImageDialog_ : OpenImageDialog(AskForOwnWatermark);
        // A dismissed dialog keeps the current watermark, which is rendered again.
        if (const std::optional<QString> path = ask(this)) BildsiegelDatei = *path;
        StarteVorschau(false);
        break;
    }
    case WatermarkSourceChoice::Kind::UseFile:
        BildsiegelDatei = choice.path;
        StarteVorschau(false);
        break;
    case WatermarkSourceChoice::Kind::Nothing:
        break;
    }
}

void TForm1::TB_SichtbarkeitChange() { StarteVorschau(false); }

void TForm1::CB_SchattenClick() { StarteVorschau(false); }

void TForm1::CB_GroesseClick() { StarteVorschau(false); }

void TForm1::RadioButton1Click() { StarteVorschau(false); }

void TForm1::StarteVorschau(bool NeuLaden) {
    ensurePreviewRenderer();
    BildsiegelDatei = EffectiveWatermarkPath(BildsiegelDatei, programDir());
    Vorschau(NeuLaden);
    VorschauLaeuft = previewRenderer_->VorschauLaeuft();
}

// Hands the renderer a snapshot of everything one rendering reads, so its thread never
// touches a control or a global. A request made while one runs waits for it and
// replaces any that waited before (a reload is kept): the preview always catches up.
void TForm1::Vorschau(bool NeuLaden) {
    PreviewRequest request;
    request.settings = settingsSnapshot();
    request.watermarkPath = BildsiegelDatei;
    request.photoCount = ImageEnFolderMView1->MultiSelectedImagesCount();
    request.reload = NeuLaden;
    const QStringList chosen = ImageEnFolderMView1->SelectedFilenames();
    if (!chosen.isEmpty()) request.photoPath = chosen.front();
    previewRenderer_->StarteVorschau(std::move(request));
}

void TForm1::ZoomChange() {
    const int percent = Zoom->value();
    if (percent <= 0) return;  // 0 leaves both views as they are
    IE_Original->setZoomPercent(percent);
    IE_Vorschau->setZoomPercent(percent);
}

// Never reset between renderings: the bar keeps the last value reported.
void TForm1::IE_VorschauProgress(int per) { ProgressBar1->setValue(per); }

}  // namespace bildsiegel
