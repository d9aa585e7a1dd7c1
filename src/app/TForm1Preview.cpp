// The watermark page: the settings ask for a new preview rendering.
#include "app/TForm1.h"

#include "app/WindowState.h"
#include "preview/ZoomImageView.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

namespace bildsiegel {

void TForm1::ComboBox1Change() { StarteVorschau(false); }

void TForm1::TB_SichtbarkeitChange() { StarteVorschau(false); }

void TForm1::CB_SchattenClick() { StarteVorschau(false); }

void TForm1::CB_GroesseClick() { StarteVorschau(false); }

void TForm1::RadioButton1Click() { StarteVorschau(false); }

void TForm1::StarteVorschau(bool NeuLaden) { Q_UNUSED(NeuLaden); }

void TForm1::Vorschau(bool NeuLaden) { Q_UNUSED(NeuLaden); }

void TForm1::ZoomChange() {
    const int percent = Zoom->value();
    if (percent <= 0) return;  // 0 leaves both views as they are
    IE_Original->setZoomPercent(percent);
    IE_Vorschau->setZoomPercent(percent);
}

void TForm1::IE_VorschauProgress(int per) { ProgressBar1->setValue(per); }

}  // namespace bildsiegel
