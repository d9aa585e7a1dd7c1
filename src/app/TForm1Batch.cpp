// The processing page: the batch run in the window.
#include "app/TForm1.h"

#include "app/WindowState.h"
#include "preview/ZoomImageView.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

namespace bildsiegel {

void TForm1::BTN_VerarbeitungClick() {}

void TForm1::BTN_AbbruchClick() { AbbruchAngefordert = true; }

}  // namespace bildsiegel
